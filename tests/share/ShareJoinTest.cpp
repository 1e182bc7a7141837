#include "PgTestServer.h"
#include "ServerSchema.h"
#include "ShareSettings.h"
#include "ShareTestSupport.h"

#include <QFile>

namespace mivra {
namespace {

using share::ShareEngine;
using test::PgTestServer;
using test::TestPosition;

// Syncs until nothing moves; false when a round did not reach the server.
bool settle(ShareEngine& engine)
{
    for (int round = 0; round < 10; ++round) {
        const share::SyncReport report = engine.sync();
        if (!report.reached) {
            ADD_FAILURE() << report.error.toStdString();
            return false;
        }
        if (report.pushed == 0 && report.pulled == 0)
            return true;
    }
    return true;
}

TEST(ShareSettings, AUrlIsKeptOnlyWhenLibpqReadsItAndItCarriesNoPassword)
{
    struct Case {
        const char* url;
        const char* fault; // a part of the message, or nullptr when the URL is kept
    };
    const Case cases[] = {
        {"postgresql://club.example.org/contest", nullptr},
        {"postgres://op@10.0.0.2:5433/log?sslmode=require", nullptr},
        {"postgresql:///log?host=/tmp/pg&user=mivra", nullptr},
        {"", "postgresql://host/database"},
        {"club.example.org", "not a PostgreSQL URL"},
        {"host=club dbname=log", "not a PostgreSQL URL"},
        {"http://club.example.org/log", "not a PostgreSQL URL"},
        {"postgresql://op:secret@club.example.org/log", ".pgpass"},
        {"postgresql://club.example.org/log?password=secret", ".pgpass"},
        {"postgresql://club.example.org/log?nonsense=1", "libpq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QString fault = shareUrlFault(QString::fromUtf8(c.url));
        if (!c.fault)
            EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
        else
            EXPECT_TRUE(fault.contains(QString::fromUtf8(c.fault))) << fault.toStdString();
        EXPECT_FALSE(fault.contains(u"secret"_qs)) << "the password is never repeated";
    }
    EXPECT_TRUE(positionNameFault(u" 432B "_qs).isEmpty());
    EXPECT_FALSE(positionNameFault(u"  "_qs).isEmpty());
    EXPECT_FALSE(positionNameFault(QString(33, u'x')).isEmpty());
    EXPECT_TRUE(positionNameFault(QString(32, u'x')).isEmpty());
    EXPECT_FALSE(positionNameFault(u"43\t2"_qs).isEmpty());
}

TEST(ShareSettings, TheIniKeepsTheUrlWholeBesideOtherSectionsAndLeaveRemovesIt)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"mivra.ini"_qs);
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[rig]\nmodel=2\nport=localhost:4532\n");
    }
    const ShareSettings kept{u"postgresql:///log?host=/tmp/a b&user=mivra;x=\"1\""_qs, u"432 B"_qs};
    QString error;
    ASSERT_TRUE(writeShareSettings(ini, kept, &error)) << error.toStdString();
    EXPECT_EQ(readShareSettings(ini, &error), kept);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(writeShareSettings(ini, {}, &error)) << error.toStdString();
    EXPECT_FALSE(readShareSettings(ini, &error).isSet());
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("port=localhost:4532"));
    EXPECT_FALSE(text.contains("[share]"));
}

// A position that leaves one shared log and joins another: the new one's whole log comes here, and
// everything here goes there, also what the first server had acknowledged long ago.
TEST(ShareEngine, JoiningAnotherServerPullsItsWholeLogAndOffersEverythingHere)
{
    PgTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    for (const QString& name : {u"first"_qs, u"second"_qs}) {
        ASSERT_TRUE(server.createDatabase(name));
        share::PgConnection connection;
        QString error;
        ASSERT_TRUE(connection.open(server.url(name), &error)) << error.toStdString();
        ASSERT_TRUE(share::initServer(connection, &error)) << error.toStdString();
    }
    TestPosition here(u"P144"_qs);
    TestPosition first(u"F432"_qs);
    TestPosition second(u"S1296"_qs);
    first.log(0, 7);
    second.log(100, 3, u"1296"_qs);
    ShareEngine firstOther(first.logPath(), server.url(u"first"_qs), first.name());
    ShareEngine secondOther(second.logPath(), server.url(u"second"_qs), second.name());
    ASSERT_TRUE(settle(firstOther));
    ASSERT_TRUE(settle(secondOther));

    here.log(50, 4, u"144"_qs);
    {
        ShareEngine engine(here.logPath(), server.url(u"first"_qs), here.name());
        ASSERT_TRUE(settle(engine));
        EXPECT_EQ(here.value(u"SELECT count(*) FROM logtab"_qs), u"11"_qs);
    }
    ShareEngine engine(here.logPath(), server.url(u"second"_qs), here.name());
    ASSERT_TRUE(settle(engine));
    ASSERT_TRUE(settle(secondOther));
    EXPECT_EQ(here.value(u"SELECT count(*) FROM logtab WHERE Band = '1296'"_qs), u"3"_qs)
        << "the second log's contacts, though its changes are numbered from 1 again";
    EXPECT_EQ(second.contacts(), here.contacts()) << "the second position holds all 14, field for field";
    EXPECT_EQ(second.value(u"SELECT count(*) FROM logtab"_qs), u"14"_qs);
    EXPECT_EQ(here.value(u"SELECT server FROM share_state"_qs),
              QStringLiteral("mivra@%1:/second").arg(server.socketDir()))
        << "the server noted without its password";
    EXPECT_EQ(shareServerIdentity(u"postgresql://op:secret@club:5433/log?sslmode=require"_qs), u"op@club:5433/log"_qs);
}

// A new position pulls many contacts at once: they come in the server's order, whole, and a
// contact the log holds without a version of its own is updated, never doubled.
TEST(ShareEngine, AFirstPullKeepsTheServersOrderAndDoublesNoContact)
{
    PgTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(test::makeSharedLog(server));
    TestPosition a(u"A"_qs);
    TestPosition b(u"B"_qs);
    a.log(0, 75);
    // Contacts with other fields go one at a time between the others.
    a.exec(u"INSERT INTO logfields (ID, fields) SELECT ID, '<SIG:4>WWFF' FROM logtab WHERE ID IN (5, 40)"_qs);
    ShareEngine atA(a.logPath(), server.url(u"club"_qs), a.name());
    ShareEngine atB(b.logPath(), server.url(u"club"_qs), b.name());
    ASSERT_TRUE(settle(atA));
    ASSERT_TRUE(settle(atB));
    EXPECT_EQ(b.value(u"SELECT count(*) FROM logtab"_qs), u"75"_qs);
    EXPECT_EQ(b.contacts(), a.contacts());
    share::PgConnection club;
    ASSERT_TRUE(club.open(server.url(u"club"_qs), nullptr));
    const share::PgResult order
        = club.exec(u"SELECT string_agg(fields->>'Callsign', ',' ORDER BY seq) FROM mivra_contact"_qs);
    ASSERT_TRUE(order.ok());
    EXPECT_EQ(b.value(u"SELECT group_concat(Callsign, ',') FROM (SELECT Callsign FROM logtab ORDER BY ID)"_qs),
              order.text(0, 0));

    // Versions B never noted (as a log copied in would have): every contact changes at A.
    b.exec(u"DELETE FROM share_stamp"_qs);
    a.exec(u"UPDATE logtab SET Comment = 'edited ' || ID"_qs);
    ASSERT_TRUE(settle(atA));
    ASSERT_TRUE(settle(atB));
    EXPECT_EQ(b.value(u"SELECT count(*) FROM logtab"_qs), u"75"_qs);
    EXPECT_EQ(b.contacts(), a.contacts());
}

} // namespace
} // namespace mivra
