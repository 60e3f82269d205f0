// Event parameters written as text: the GVariant text form that gdbus reads its arguments in
// ("{'----': <'print(1)'>, 'rout': <true>}"), so a client that can only send basic types
// (dbus-send) can send every parameter kind an event takes. GLib's own parser reads the text, which
// is what makes the two clients agree on every value.
#include <glib.h>

#include "ae/AppleEvent.h"

#include <memory>

namespace ae {

namespace {

struct VariantUnref {
    void operator()(GVariant *variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

QString textOf(GVariant *variant) {
    gsize length = 0;
    const gchar *text = g_variant_get_string(variant, &length);
    return QString::fromUtf8(text, qsizetype(length));
}

// A GVariant as the value the same D-Bus value gives after `normalizedValue`: containers as lists and
// maps, variants unwrapped, a (text, value) structure as the descriptor of that type.
QVariant valueOf(GVariant *variant) {
    switch (g_variant_classify(variant)) {
    case G_VARIANT_CLASS_BOOLEAN:
        return bool(g_variant_get_boolean(variant));
    case G_VARIANT_CLASS_BYTE:
        return QVariant::fromValue(uchar(g_variant_get_byte(variant)));
    case G_VARIANT_CLASS_INT16:
        return QVariant::fromValue(short(g_variant_get_int16(variant)));
    case G_VARIANT_CLASS_UINT16:
        return QVariant::fromValue(ushort(g_variant_get_uint16(variant)));
    case G_VARIANT_CLASS_INT32:
        return qint32(g_variant_get_int32(variant));
    case G_VARIANT_CLASS_UINT32:
        return quint32(g_variant_get_uint32(variant));
    case G_VARIANT_CLASS_INT64:
        return qint64(g_variant_get_int64(variant));
    case G_VARIANT_CLASS_UINT64:
        return quint64(g_variant_get_uint64(variant));
    case G_VARIANT_CLASS_DOUBLE:
        return g_variant_get_double(variant);
    case G_VARIANT_CLASS_STRING:
    case G_VARIANT_CLASS_OBJECT_PATH:
    case G_VARIANT_CLASS_SIGNATURE:
        return textOf(variant);
    case G_VARIANT_CLASS_VARIANT: {
        const VariantPtr inner(g_variant_get_variant(variant));
        return valueOf(inner.get());
    }
    case G_VARIANT_CLASS_MAYBE: {
        const VariantPtr inner(g_variant_get_maybe(variant));
        return inner ? valueOf(inner.get()) : QVariant();
    }
    case G_VARIANT_CLASS_ARRAY: {
        const gsize count = g_variant_n_children(variant);
        if (g_variant_type_is_dict_entry(g_variant_type_element(g_variant_get_type(variant)))) {
            QVariantMap map;
            for (gsize i = 0; i < count; ++i) {
                const VariantPtr entry(g_variant_get_child_value(variant, i));
                const VariantPtr key(g_variant_get_child_value(entry.get(), 0));
                const VariantPtr value(g_variant_get_child_value(entry.get(), 1));
                map.insert(valueOf(key.get()).toString(), valueOf(value.get()));
            }
            return map;
        }
        QVariantList list;
        list.reserve(qsizetype(count));
        for (gsize i = 0; i < count; ++i) {
            const VariantPtr item(g_variant_get_child_value(variant, i));
            list.append(valueOf(item.get()));
        }
        return list;
    }
    case G_VARIANT_CLASS_TUPLE: {
        const gsize count = g_variant_n_children(variant);
        if (count == 2) {
            const VariantPtr type(g_variant_get_child_value(variant, 0));
            const VariantPtr value(g_variant_get_child_value(variant, 1));
            if (g_variant_is_of_type(type.get(), G_VARIANT_TYPE_STRING) &&
                g_variant_is_of_type(value.get(), G_VARIANT_TYPE_VARIANT))
                return QVariant::fromValue(Descriptor{textOf(type.get()), valueOf(value.get())});
        }
        QVariantList list;
        for (gsize i = 0; i < count; ++i) {
            const VariantPtr item(g_variant_get_child_value(variant, i));
            list.append(valueOf(item.get()));
        }
        return list;
    }
    case G_VARIANT_CLASS_HANDLE:
    case G_VARIANT_CLASS_DICT_ENTRY:
        break;
    }
    return {};
}

} // namespace

std::optional<QVariantMap> eventParametersFromText(const QString &text, QString *errorText) {
    const QByteArray bytes = text.trimmed().toUtf8();
    // No text is no parameters.
    if (bytes.isEmpty()) return QVariantMap();
    GError *error = nullptr;
    const VariantPtr parsed(
        g_variant_parse(G_VARIANT_TYPE("a{sv}"), bytes.constData(), nullptr, nullptr, &error));
    if (!parsed) {
        if (errorText) {
            gchar *context = g_variant_parse_error_print_context(error, bytes.constData());
            *errorText = QString::fromUtf8(context);
            g_free(context);
        }
        g_error_free(error);
        return std::nullopt;
    }
    return valueOf(parsed.get()).toMap();
}

} // namespace ae
