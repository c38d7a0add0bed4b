#pragma once
// Small helpers used across the program: elapsed time since a moment of the
// day, sorting of text lists, and directory tests and creation.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace kv {

// Whole seconds since midnight for the given milliseconds since midnight;
// half seconds go to the even neighbour.
std::int32_t RoundedSecondsSinceMidnight(int msecsSinceMidnight);
// Whole seconds since midnight of the system clock.
std::int32_t SecondsSinceMidnight();

// Seconds from start (seconds since midnight) to now; a now below start means
// the clock passed midnight.
std::int32_t ElapsedSeconds(std::int32_t start, std::int32_t now);
// The same against the system clock.
std::int32_t ElapsedSeconds(std::int32_t start);

void SwapStrings(QString& a, QString& b);
void SwapStrings(QByteArray& a, QByteArray& b);

// Sorts in place by character codes, ascending or descending, comparing the
// lower-case forms when ignoreCase is set. Elements that compare equal are
// never exchanged with each other, but their order may change relative to the
// exchanges around them (b, a, c, A gives a, A, b, c).
void SortStrings(QStringList& list, bool ascending, bool ignoreCase);
void SortStrings(QList<QByteArray>& list, bool ascending, bool ignoreCase);

// True when the path names an existing directory; "", ".", ".." and "/" give
// false. "dir" and "dir/" give the same answer.
bool DirectoryExists(const QString& path);
// Creates every missing directory of the path; true when the directory exists
// afterwards. A creation that fails shows only in the result.
bool MakeDirectoryPath(const QString& path);

} // namespace kv
