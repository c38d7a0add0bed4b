#pragma once
// Byte-exact golden texts under tests/data: the text a test makes is compared
// with the stored file. With KELVARA_WRITE_GOLDENS set the file is written
// first (review the diff before committing it).

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace kvtest {

inline QString golden(const QString& folder, const QString& name)
{
    QFile f(QStringLiteral(KELVARA_TEST_DATA "/") + folder + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing golden ") + name + QLatin1Char('>');
    return QString::fromUtf8(f.readAll());
}

inline void expectGolden(const QString& folder, const QString& name, const QString& text)
{
    if (qEnvironmentVariableIsSet("KELVARA_WRITE_GOLDENS")) {
        QFile f(QStringLiteral(KELVARA_TEST_DATA "/") + folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    EXPECT_EQ(text, golden(folder, name)) << name.toStdString();
}

} // namespace kvtest
