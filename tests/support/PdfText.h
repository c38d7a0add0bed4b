#pragma once
// Printed sheets read back with poppler's tools: the page count (pdfinfo) and
// each sheet's lines as pdftotext -fixed puts them at the sheet's pitch.

#include "support/OutsideProgram.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <climits>

namespace kvtest {

// The tool's standard output; when it fails, the test fails at the caller's
// line with what went wrong, and the output is empty.
inline QString runTool(const QString& program, const QStringList& args,
                       const std::source_location where = std::source_location::current())
{
    const ProgramRun run = RunProgram(program, args);
    if (!run.ok()) {
        ADD_FAILURE_AT(where.file_name(), int(where.line())) << run.problem();
        return {};
    }
    return QString::fromUtf8(run.output);
}

inline bool havePoppler()
{
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

inline int pdfPages(const QString& pdf, const std::source_location where = std::source_location::current())
{
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(runTool("pdfinfo", {pdf}, where));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The sheets' lines as pdftotext puts them, each sheet's common indent removed
// and trailing blanks dropped; sheets split at form feeds.
inline QList<QStringList> pdfSheets(const QString& pdf, double pitch,
                                    const std::source_location where = std::source_location::current())
{
    const QString text = runTool("pdftotext", {"-fixed", QString::number(pitch, 'f', 2), pdf, "-"}, where);
    QList<QStringList> sheets;
    for (const QString& page : text.split('\f')) {
        QStringList lines = page.split('\n');
        int indent = INT_MAX;
        for (const QString& l : lines)
            if (!l.trimmed().isEmpty())
                indent = std::min<int>(indent, int(l.size() - QString(l).remove(QRegularExpression("^ +")).size()));
        QStringList out;
        for (const QString& l : lines) {
            QString t = l.mid(indent == INT_MAX ? 0 : indent);
            while (t.endsWith(' '))
                t.chop(1);
            out << t;
        }
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        if (!out.isEmpty())
            sheets << out;
    }
    return sheets;
}

} // namespace kvtest
