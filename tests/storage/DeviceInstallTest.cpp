/*
 * Checks how DeviceInstall loads or creates the install id and the ban flag through a PrefsStore.
 * Both live in static state that ensure() fills, so a restart is played by destroying the store,
 * calling resetForTesting() and running ensure() on a new store over the same file.
 */
#include "storage/DeviceInstall.h"
#include "storage/PrefsStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using storage::DeviceInstall;
using storage::PrefsStore;

namespace {

const QString kIdKey = QString::fromLatin1(DeviceInstall::kInstallIdKey);

class DeviceInstallTest : public ::testing::Test
{
protected:
    void SetUp() override { DeviceInstall::resetForTesting(); }
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("preferences.json")); }
};

TEST_F(DeviceInstallTest, StoredIdIsKeptOnlyWhenValid)
{
    // Five characters times eight give 40, with upper and lower case, a digit, an underscore and a
    // hyphen all allowed. Lengths 8 and 40 are kept, while 3 and 65 are replaced, as is a text of
    // 8 with an exclamation mark.
    const QString forty = QStringLiteral("Ab0_-").repeated(8);
    struct Case
    {
        QString stored;
        bool kept;
    } cases[] = {{QString(), false}, {QStringLiteral("abc"), false}, {forty, true}, {QStringLiteral("abcdefg!"), false},
        {QStringLiteral("A").repeated(65), false}, {QStringLiteral("abcdefgh"), true}};
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("p.json"));
        {
            PrefsStore store(file);
            // An empty entry means that the key is absent, not that an empty text is stored.
            if (!c.stored.isEmpty())
                store.setString(kIdKey, c.stored);
            // SetUp runs once per test and not per case, so without this the id of the previous
            // case would still be in memory.
            DeviceInstall::resetForTesting();
            QCoro::waitFor(DeviceInstall::ensure(store));
        }
        const QString id = DeviceInstall::installId();
        if (c.kept) {
            EXPECT_EQ(id, c.stored);
        } else {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch()) << id.toStdString();
            EXPECT_EQ(PrefsStore(file).getString(kIdKey), id); // the new id was stored
        }
    }
}

TEST_F(DeviceInstallTest, FailingStoreKeepsOneInMemoryId)
{
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PrefsStore store(m_dir.filePath(QStringLiteral("blocker/p.json")));
    QCoro::waitFor(DeviceInstall::ensure(store));
    const QString first = DeviceInstall::installId();
    EXPECT_TRUE(DeviceInstall::isValid(first));
    // With nothing stored, a second ensure() must not make up another id.
    QCoro::waitFor(DeviceInstall::ensure(store));
    EXPECT_EQ(DeviceInstall::installId(), first);
}

TEST_F(DeviceInstallTest, BanFlagPersists)
{
    {
        PrefsStore store(path());
        QCoro::waitFor(DeviceInstall::ensure(store));
        EXPECT_FALSE(DeviceInstall::permanentlyBanned());
        DeviceInstall::markPermanentlyBanned(store);
        EXPECT_TRUE(DeviceInstall::permanentlyBanned());
    }
    DeviceInstall::resetForTesting();
    // Memory was reset, so the flag can come just from the file that the first store wrote when it
    // was destroyed.
    PrefsStore store(path());
    QCoro::waitFor(DeviceInstall::ensure(store));
    EXPECT_TRUE(DeviceInstall::permanentlyBanned());
    DeviceInstall::clearPermanentlyBanned(store);
    EXPECT_FALSE(DeviceInstall::permanentlyBanned());
    EXPECT_FALSE(store.contains(QString::fromLatin1(DeviceInstall::kBannedKey)));
}

} // namespace
