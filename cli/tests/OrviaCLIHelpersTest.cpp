/*
 * Table tests for two text helpers, where each row pairs an input with the exact string expected.
 * One helper turns text into a quoted JavaScript literal, the other turns a path argument into an
 * absolute path, and a mismatch prints the input of its row.
 */
#include "cli/GVOrviaCLI.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <gtest/gtest.h>

TEST(OrviaCLIHelpersTest, StringLiteralsEscapeWhatJavaScriptNeeds) {
    const std::pair<QString, QString> cases[] = {
        {"abc", "\"abc\""},
        {"", "\"\""},
        {"q\"b\\s/n\nt\t", "\"q\\\"b\\\\s\\/n\\nt\\t\""},
        {"\r\b\f", "\"\\r\\b\\f\""},
        {QString(QChar(0x01)) + QChar(0x1f), "\"\\u0001\\u001f\""},
        {"Zürich ✓ 😀", "\"Zürich ✓ 😀\""},
        // A lone half of a surrogate pair has no UTF-8 form: it stays an escape.
        {QString(QChar(0xd800)) + "x", "\"\\ud800x\""},
    };
    for (const auto &[text, literal] : cases) {
        EXPECT_EQ(GVJavaScriptStringLiteral(text), literal) << text.toStdString();
        // Every literal reads back as the text (JSON is a subset of JavaScript's literals).
        if (!text.contains(QChar(0xd800))) {
            // The brackets wrap the literal in an array because a QJsonDocument holds an array or
            // object at its top.
            EXPECT_EQ(QJsonDocument::fromJson(("[" + literal + "]").toUtf8()).array().at(0).toString(), text);
        }
    }
}

TEST(OrviaCLIHelpersTest, PathsBecomeAbsoluteAndStandardized) {
    const QString current = QDir::currentPath();
    const QString home = QDir::homePath();
    // The clean-up is done on the text, so none of these folders need exist: `a/..` cancels out,
    // `/../../etc` stops at the root, and a tilde followed by an unknown user name comes back
    // unchanged instead of being joined to the current folder.
    const std::pair<QString, QString> cases[] = {
        {"picture.png", current + "/picture.png"},
        {"a/../b/./c//d/", current + "/b/c/d"},
        {"/tmp//x/./y/../z.png", "/tmp/x/z.png"},
        {"/../../etc", "/etc"},
        {"/", "/"},
        {"~", home},
        {"~/Pictures/../x.png", home + "/x.png"},
        {"Bilder/größe \"1\"\n.png", current + "/Bilder/größe \"1\"\n.png"},
        {"~no-such-user-here/x", "~no-such-user-here/x"},
    };
    for (const auto &[path, absolute] : cases)
        EXPECT_EQ(GVAbsolutePathArgument(path), absolute) << path.toStdString();
}
