#pragma once
// Text crosses the database client as Windows-1252 bytes.

#include <QByteArray>
#include <QString>

QString FromWin1252(const char* bytes, qsizetype length);
// Characters the code page cannot hold become '?', and `replaced`, when given, is set.
QByteArray ToWin1252(const QString& text, bool* replaced = nullptr);
// Whether the code page holds every character of the text.
bool FitsWin1252(const QString& text);
// The text as the code page carries it: each character it cannot hold (a pair of surrogates is
// one character) becomes one '?'.
QString CarriedAsWin1252(const QString& text);
