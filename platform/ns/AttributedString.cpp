// Attributed strings: the characters and a list of runs that covers them exactly, adjacent runs
// always holding different attributes. Changes split the runs at the edges of the range, change the
// runs inside and merge equal neighbours again, so two strings with equal text and attributes have
// equal runs.

#include "ns/AttributedString.h"

#include <algorithm>

namespace ns {

// The block that copies share. Run lengths are above zero and add up to string.size(), so a change
// to one member needs the matching change to the other before edited() is called.
struct AttributedString::Data {
    QString string;
    std::vector<Run> runs;
};

namespace {

const std::shared_ptr<AttributedString::Data> &emptyData() {
    // One block serves every default-constructed string, so empty strings need no allocation of
    // their own. mutableData() never hands this block out for change.
    static const auto data = std::make_shared<AttributedString::Data>();
    return data;
}

// Merges equal neighbours and drops empty runs.
void normalise(std::vector<AttributedString::Run> &runs) {
    std::vector<AttributedString::Run> out;
    out.reserve(runs.size());
    for (auto &run : runs) {
        // Empty runs are skipped so that the neighbours on either side can meet: lengths 3, 0, 2
        // with attributes A, B, A become a single A run of 5.
        if (run.length <= 0) continue;
        if (!out.empty() && out.back().attributes == run.attributes)
            out.back().length += run.length;
        else
            out.push_back(std::move(run));
    }
    runs = std::move(out);
}

// Makes a run boundary at `position` and answers the index of the run starting there (runs.size()
// at the end).
size_t splitAt(std::vector<AttributedString::Run> &runs, qsizetype position) {
    qsizetype start = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (start == position) return i;
        if (position < start + runs[i].length) {
            // The tail takes its length and a copy of the attributes before run i is shortened.
            // Runs of 5 and 3 split at 2 become 2, 3 and 3, and the answer is 1.
            AttributedString::Run tail{start + runs[i].length - position, runs[i].attributes};
            runs[i].length = position - start;
            runs.insert(runs.begin() + qsizetype(i) + 1, std::move(tail));
            return i + 1;
        }
        start += runs[i].length;
    }
    return runs.size();
}

} // namespace

AttributedString::AttributedString() : d_(emptyData()) {}

AttributedString::AttributedString(const QString &string, const AttributeDictionary &attributes)
    : d_(std::make_shared<Data>()) {
    d_->string = string;
    if (!string.isEmpty()) d_->runs.push_back(Run{string.size(), attributes});
}

AttributedString::~AttributedString() = default;
// Takes a reference to the block, not a copy of the text. Declaring the copy operations also
// leaves the class without moves, so a moved-from string keeps its block and d_ stays non-null.
AttributedString::AttributedString(const AttributedString &other) : d_(other.d_) {}
AttributedString &AttributedString::operator=(const AttributedString &other) {
    d_ = other.d_;
    return *this;
}

AttributedString::Data &AttributedString::mutableData() {
    // Copies the block unless this string is its sole owner. Take references into the runs after
    // this call, since d_ may point to a new block.
    if (d_.use_count() != 1 || d_ == emptyData()) d_ = std::make_shared<Data>(*d_);
    return *d_;
}

const QString &AttributedString::string() const {
    return d_->string;
}
qsizetype AttributedString::length() const {
    return d_->string.size();
}
const std::vector<AttributedString::Run> &AttributedString::runs() const {
    return d_->runs;
}

AttributeDictionary AttributedString::attributesAtIndex(qsizetype index, Range *effectiveRange) const {
    qsizetype start = 0;
    for (const Run &run : d_->runs) {
        if (index >= start && index < start + run.length) {
            if (effectiveRange) *effectiveRange = makeRange(start, run.length);
            return run.attributes;
        }
        start += run.length;
    }
    if (effectiveRange) *effectiveRange = makeRange(length(), 0);
    return {};
}

QVariant AttributedString::attribute(const QString &name, qsizetype index, Range *effectiveRange) const {
    const auto &runs = d_->runs;
    qsizetype start = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (index >= start && index < start + runs[i].length) {
            const QVariant value = runs[i].attributes.value(name);
            if (effectiveRange) {
                qsizetype first = start, end = start + runs[i].length;
                // Other attributes may split a stretch where this one is constant, so the range
                // grows over neighbours in both directions. With runs of 2, 3 and 4 holding fonts
                // F, F and G, index 3 starts from 2..5 and widens to 0..5.
                for (size_t j = i; j > 0 && runs[j - 1].attributes.value(name) == value; --j)
                    first -= runs[j - 1].length;
                for (size_t j = i + 1; j < runs.size() && runs[j].attributes.value(name) == value; ++j)
                    end += runs[j].length;
                *effectiveRange = makeRange(first, end - first);
            }
            return value;
        }
        start += runs[i].length;
    }
    if (effectiveRange) *effectiveRange = makeRange(length(), 0);
    return {};
}

AttributedString AttributedString::attributedSubstringFromRange(Range range) const {
    const qsizetype from = std::clamp<qsizetype>(qsizetype(range.location), 0, length());
    const qsizetype to = std::clamp<qsizetype>(qsizetype(range.location + range.length), from, length());
    AttributedString out;
    if (to <= from) return out;
    auto data = std::make_shared<Data>();
    data->string = d_->string.mid(from, to - from);
    qsizetype start = 0;
    for (const Run &run : d_->runs) {
        const qsizetype a = std::max(start, from), b = std::min(start + run.length, to);
        // Keeps the overlap of each run with the range: runs of 4 and 4 cut to 2..6 give 2 and 2.
        // Neighbours still differ after the cut, so no normalise() is needed.
        if (b > a) data->runs.push_back(Run{b - a, run.attributes});
        start += run.length;
    }
    out.d_ = std::move(data);
    return out;
}

void AttributedString::enumerateAttributes(
    Range range, const std::function<void(const AttributeDictionary &, Range, bool *)> &block) const {
    const qsizetype from = std::clamp<qsizetype>(qsizetype(range.location), 0, length());
    const qsizetype to = std::clamp<qsizetype>(qsizetype(range.location + range.length), from, length());
    qsizetype start = 0;
    bool stop = false;
    // The block gets ranges in this string's own positions. It must not change this string,
    // because the loop walks the live runs; enumerate a copy to edit along the way.
    for (const Run &run : d_->runs) {
        const qsizetype a = std::max(start, from), b = std::min(start + run.length, to);
        if (b > a) {
            block(run.attributes, makeRange(a, b - a), &stop);
            if (stop) return;
        }
        start += run.length;
        if (start >= to) return;
    }
}

void AttributedString::enumerateAttribute(
    const QString &name, Range range,
    const std::function<void(const QVariant &, Range, bool *)> &block) const {
    QVariant current;
    qsizetype currentStart = -1, currentEnd = -1;
    bool stopped = false;
    enumerateAttributes(range, [&](const AttributeDictionary &attributes, Range r, bool *stop) {
        const QVariant value = attributes.value(name);
        // A stretch is reported only once a different value follows, so the last one is left for
        // the call after the walk. With font F on 0..3 and 3..5 and G on 5..9, the third run
        // triggers F for 0..5, and G for 5..9 comes at the end.
        if (currentStart >= 0 && value == current && currentEnd == qsizetype(r.location)) {
            currentEnd = rangeEnd(r);
            return;
        }
        if (currentStart >= 0) {
            block(current, makeRange(currentStart, currentEnd - currentStart), &stopped);
            if (stopped) {
                *stop = true;
                return;
            }
        }
        current = value;
        currentStart = qsizetype(r.location);
        currentEnd = rangeEnd(r);
    });
    if (!stopped && currentStart >= 0)
        block(current, makeRange(currentStart, currentEnd - currentStart), &stopped);
}

bool AttributedString::isEqualToAttributedString(const AttributedString &other) const {
    if (d_ == other.d_) return true;
    // Comparing run lists is enough because normalise() leaves just one way to divide a given text
    // and its attributes.
    return d_->string == other.d_->string && d_->runs == other.d_->runs;
}

// ---- MutableAttributedString ----

Range MutableAttributedString::clamped(Range range) const {
    // The location is limited while still unsigned, so a huge value can't turn negative in the
    // cast. The length is held to what remains, without adding the two: in a text of 10, {8, 5}
    // gives {8, 2} and {20, 1} gives {10, 0}.
    const qsizetype from =
        std::clamp<qsizetype>(qsizetype(std::min<quint64>(range.location, quint64(length()))), 0, length());
    const quint64 maxLength = quint64(length() - from);
    return makeRange(from, qsizetype(std::min<quint64>(range.length, maxLength)));
}

void MutableAttributedString::replaceCharactersInRange(Range range, const QString &string) {
    const Range r = clamped(range);
    AttributeDictionary attributes;
    // An insertion inside the text takes the attributes of the character after the insertion
    // point; only at the end is the one before it used.
    if (length() > 0)
        attributes =
            attributesAtIndex(qsizetype(r.location) < length() ? qsizetype(r.location)
                                                               : std::max<qsizetype>(0, r.location - 1));
    replaceCharactersInRange(r, AttributedString(string, attributes));
}

void MutableAttributedString::replaceCharactersInRange(Range range, const AttributedString &string) {
    const Range r = clamped(range);
    const AttributedString keep = string; // the argument may be this string itself
    // While keep shares this block, mutableData() has to make a copy, so the runs being inserted
    // can't change underneath.
    Data &d = mutableData();
    const qsizetype from = qsizetype(r.location), to = rangeEnd(r);
    // The start is split first: the second split lies at or after it and leaves first valid.
    // Replacing 3..5 in a single run of 10 gives runs 3, 2, 5 with first 1 and last 2, so one run
    // is erased. An empty range gives equal indices and erases nothing.
    const size_t first = splitAt(d.runs, from);
    const size_t last = splitAt(d.runs, to);
    d.runs.erase(d.runs.begin() + qsizetype(first), d.runs.begin() + qsizetype(last));
    d.runs.insert(d.runs.begin() + qsizetype(first), keep.runs().begin(), keep.runs().end());
    normalise(d.runs);
    d.string.replace(from, to - from, keep.string());
    // A deletion reports characters only; text coming in reports attributes too.
    const unsigned mask =
        TextStorageEditedCharacters | (keep.isEmpty() ? 0u : unsigned(TextStorageEditedAttributes));
    // Called last, when text and runs agree again, since an override may read them. Replacing 4
    // characters with 6 reports a range of 6 and a change of +2.
    edited(mask, makeRange(from, keep.length()), keep.length() - (to - from));
}

void MutableAttributedString::updateAttributes(Range range,
                                               const std::function<void(AttributeDictionary &)> &change) {
    const Range r = clamped(range);
    // An empty range ends here without a call to edited(), unlike an empty replacement, which is
    // still reported.
    if (r.length == 0) return;
    Data &d = mutableData();
    const size_t first = splitAt(d.runs, qsizetype(r.location));
    const size_t last = splitAt(d.runs, rangeEnd(r));
    for (size_t i = first; i < last; ++i)
        change(d.runs[i].attributes);
    // The change may have made neighbours equal, so they are merged before the edit is reported.
    normalise(d.runs);
    edited(TextStorageEditedAttributes, r, 0);
}

void MutableAttributedString::setAttributes(const AttributeDictionary &attributes, Range range) {
    updateAttributes(range, [&](AttributeDictionary &a) { a = attributes; });
}

void MutableAttributedString::addAttribute(const QString &name, const QVariant &value, Range range) {
    updateAttributes(range, [&](AttributeDictionary &a) { a.insert(name, value); });
}

void MutableAttributedString::addAttributes(const AttributeDictionary &attributes, Range range) {
    updateAttributes(range, [&](AttributeDictionary &a) {
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            a.insert(it.key(), it.value());
    });
}

void MutableAttributedString::removeAttribute(const QString &name, Range range) {
    updateAttributes(range, [&](AttributeDictionary &a) { a.remove(name); });
}

void MutableAttributedString::appendAttributedString(const AttributedString &string) {
    replaceCharactersInRange(makeRange(length(), 0), string);
}

void MutableAttributedString::insertAttributedString(const AttributedString &string, qsizetype location) {
    replaceCharactersInRange(makeRange(location, 0), string);
}

void MutableAttributedString::deleteCharactersInRange(Range range) {
    replaceCharactersInRange(range, AttributedString());
}

void MutableAttributedString::setAttributedString(const AttributedString &string) {
    replaceCharactersInRange(makeRange(0, length()), string);
}

void MutableAttributedString::setString(const QString &string) {
    // All of the new text takes the attributes of the old first character, or none if the text was
    // empty.
    replaceCharactersInRange(makeRange(0, length()), string);
}

} // namespace ns
