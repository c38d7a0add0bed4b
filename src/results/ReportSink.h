#pragma once
// Where a report's lines go: a text file, the printer, or (in tests) a record
// of the lines per sheet. The writers of the report pages know nothing else of
// the output than this.
//
// Text handed to a sink is already a QString; characters that would split or
// garble a line (control characters of the unit's or a file's text) are
// written as "?".

#include "core/FileKeeping.h"
#include "core/ReplacingFile.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kv {

class ReportSink {
public:
    virtual ~ReportSink() = default;
    // True for an output with sheets (the printer): page numbers and sheet
    // breaks are written only there.
    virtual bool paged() const = 0;
    // Text without a line end: the next text or line continues the line.
    virtual void text(const QString& text) = 0;
    // Text, then the line end.
    virtual void line(const QString& text) = 0;
    // Begins a new sheet (paged outputs only; others ignore it).
    virtual void newPage() = 0;
    // Ends the output and keeps it. False when it cannot be kept. An output
    // whose keeping takes time (sheets to draw, a file to sync, a printer's
    // queue to hand it to) goes on after close() returned, away from the
    // step that called it: busy() until it is over, then ended is called,
    // once, and kept() tells how it went.
    virtual bool close() = 0;
    // Ends the output and keeps nothing of it; the keeping too, when it is
    // going on (ended is not called then).
    virtual void abort() = 0;
    // Why the output failed, for the message; empty when it did not.
    virtual QString error() const { return {}; }
    virtual bool busy() const { return false; }
    // The output is whole in its place: the file, the printer's queue.
    virtual bool kept() const = 0;
    std::function<void()> ended;
};

// Windows-1252 text (the unit's and the saved files' bytes) as a QString, each
// control character written "?".
QString ReportText(QByteArrayView bytes);
// The same rule for text already decoded: control characters become "?".
QString ReportSafe(const QString& text);

// A text file for people: UTF-8 with CR LF line ends, written to a temporary
// file beside the target and put in its place only when the job ends well
// (close), on a thread of its own (FileKeeping). A cancelled or failed job
// leaves no partial file and an existing file as it was. The target is a file
// the user chose (ReplacingFile).
class TextFileSink : public ReportSink {
public:
    explicit TextFileSink(const QString& path);
    ~TextFileSink() override;
    // Opens the output; false (with error()) when the file cannot be written.
    bool open();

    bool paged() const override { return false; }
    void text(const QString& text) override;
    void line(const QString& text) override;
    void newPage() override {}
    bool close() override;
    void abort() override;
    QString error() const override { return error_; }
    bool busy() const override { return stage_ == Stage::Keeping; }
    bool kept() const override { return stage_ == Stage::Kept; }

    // Runs on the keeping thread before the file is put in place.
    std::function<void()> keepingPause;

private:
    enum class Stage { Closed, Writing, Keeping, Kept, Failed };
    void write(const QString& text);
    void onKept(int error);
    QString path_;
    std::unique_ptr<ReplacingFile> file_;
    FileKeeping keeping_;
    QString error_;
    Stage stage_ = Stage::Closed;
};

// Keeps the lines per sheet; paged or not, as asked. For tests and benchmarks.
class RecordingSink : public ReportSink {
public:
    explicit RecordingSink(bool paged = false) : paged_(paged) {}

    bool paged() const override { return paged_; }
    void text(const QString& text) override { pending_ += ReportSafe(text); }
    void line(const QString& text) override;
    void newPage() override;
    bool close() override;
    void abort() override { aborted = true; }
    bool kept() const override { return closed; }

    // Sheets of lines; the last one may still be open.
    QList<QStringList> sheets{QStringList()};
    bool closed = false;
    bool aborted = false;
    // Every line of every sheet, in order.
    QStringList allLines() const;
    // The lines joined with CR LF, as a text file would hold them.
    QString fileText() const;

private:
    bool paged_;
    QString pending_;
};

} // namespace kv
