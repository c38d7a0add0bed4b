#pragma once
// A saved-results file ("KVC_nnnn.DAT", taken from the unit's flash drive):
// lines of hexadecimal digit pairs in seven blocks,
//
//   A  16 lines of 128   the 1024-byte configuration image
//   B   1 line  of 128   the running total (64 bytes)
//   C   1 line  of 128   the current 15-minute results (50 bytes, characters 1-100)
//   D   1 line  of 128   the current hour results (likewise)
//   E  0-25 lines of 128, then an empty line   the event memory, 8 records a line
//   F  0-96 lines of 100, then an empty line   the 15-minute history, a record a line
//   G  0-168 lines of 100, then an empty line  the hour history
//
// and the views written from it: the results pages, the events and the two
// histories, each under a header that names when the file was saved.
//
// Lines end in CR LF, or in LF alone (a file passed through a text tool); a
// line is read with a cap, so a file without line ends is refused at once.

#include "results/ReportPages.h"
#include "results/SetupsReport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

class QIODevice;

namespace kv {

constexpr int SavedRecordSize = 50;
constexpr int SavedRunningTotalSize = 64;
constexpr int SavedEventCapacity = 200;
constexpr int SavedHistory15Capacity = 96;
constexpr int SavedHistoryHourCapacity = 168;
constexpr quint8 ValidHistoryMark = 0xA9;

struct SavedResults {
    QByteArray image = QByteArray(ConfigurationImageSize, '\0');
    QByteArray runningTotal = QByteArray(SavedRunningTotalSize, '\0');
    QByteArray current15 = QByteArray(SavedRecordSize, '\0');
    QByteArray currentHour = QByteArray(SavedRecordSize, '\0');
    QByteArray events = QByteArray(SavedEventCapacity * 8, '\0');
    QByteArray history15 = QByteArray(SavedHistory15Capacity * SavedRecordSize, '\0');
    QByteArray historyHour = QByteArray(SavedHistoryHourCapacity * SavedRecordSize, '\0');
    QDateTime saved;
    QString siteName;
};

// Reads the blocks; nullopt when the text is not a saved-results file.
std::optional<SavedResults> ReadSavedResults(QIODevice& in);
// The same from a file, the saved moment from its modification time.
std::optional<SavedResults> ReadSavedResultsFile(const QString& path);
// "<full path> is not a KV II saved result file or it is corrupt."
QString SavedResultsCorruptText(const QString& path);

// The site name from image bytes 281-305, up to a zero byte.
QString SavedSiteName(const QByteArray& image);
// Whether the file's own framing (image bytes 1 and 2) has CRC.
bool SavedFramingHasCrc(const QByteArray& image);

// The eleven hand-over lines of a record (50 bytes, rows 0 and 4 24-bit; or
// 64 bytes, every row 24-bit): key, nine counter rows, status.
std::array<QByteArray, 11> SavedRecordLines(QByteArrayView record);

// The whole report text of view 1 to 7 (CR LF lines). printed is the moment
// the report is written.
QString SavedResultsReport(const SavedResults& file, int view, const QDateTime& printed);
// Writes views 1 to 7 through the writer (its header written here); view 7
// is the Setups report of the configuration image.
void WriteSavedView(ReportWriter& out, const SavedResults& file, int view);

} // namespace kv
