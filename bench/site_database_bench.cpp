// How long the site window's database steps hold the program (they run on
// its user-interface thread) when another connection holds the file in an
// exclusive transaction, against the same steps on a free file:
//
//   site_database_bench [runs]
//
//   1. opening the file (the layout probe's first read meets the lock);
//   2. reading the entries of a file already open;
//   3. writing an entry's edits.
//
// A held file must be said in use within a few hundred milliseconds; each
// figure is the median and the worst of the runs.

#include "connection/SiteDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kv;

namespace {

const QString Holder = "site-bench-holder";

void report(const char* what, std::vector<double> ms, bool allInUse)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s median %7.1f ms   worst %7.1f ms%s\n", what, ms[ms.size() / 2], ms.back(),
                allInUse ? "   (said in use)" : "");
}

std::vector<double> timed(int runs, const std::function<void()>& step)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString path = dir.filePath("KELVARA.MDB");
    SiteDatabase db;
    if (db.open(path) == SiteDatabase::OpenResult::Failed || !db.insert({"Alpha", "5551000", ""})) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
        return 1;
    }
    const auto read = db.entries();
    if (!read || read->isEmpty()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const SiteRowKey alpha = read->front().key;

    for (const bool held : {false, true}) {
        if (held) {
            QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", Holder);
            holder.setDatabaseName(path);
            if (!holder.open() || !QSqlQuery(holder).exec("BEGIN EXCLUSIVE")) {
                std::fprintf(stderr, "cannot hold %s\n", qPrintable(path));
                return 1;
            }
        }
        std::printf("%s file\n", held ? "A held" : "A free");
        bool inUse = true;
        report("  open", timed(runs, [&] {
                   SiteDatabase other;
                   other.open(path);
                   inUse = inUse && other.inUse();
               }),
               held && inUse);
        inUse = true;
        report("  read the entries", timed(runs, [&] {
                   db.entries();
                   inUse = inUse && db.inUse();
               }),
               held && inUse);
        inUse = true;
        report("  write an entry's edits", timed(runs, [&] {
                   db.update(alpha, "5551001", "");
                   inUse = inUse && db.inUse();
               }),
               held && inUse);
    }
    {
        QSqlDatabase holder = QSqlDatabase::database(Holder, false);
        QSqlQuery(holder).exec("ROLLBACK");
        holder.close();
    }
    QSqlDatabase::removeDatabase(Holder);
    return 0;
}
