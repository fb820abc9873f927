// The memory of the files placed from one server folder that may still be on
// its server: what a look at a file is to it, the server folder it belongs
// to however a profile names it, what survives a new start, a cut line, a
// damaged or unreadable file, and its bound.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ftp/ftp_placed_memory.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

class FtpPlacedMemoryTest : public ::testing::Test {
  protected:
    FtpPlacedMemory Memory(const QString& id = QStringLiteral("ftp.example.org"),
                           const QString& user = QStringLiteral("clerk"),
                           const QString& folder = QStringLiteral("in")) const {
        return FtpPlacedMemory(program_.path(), {QString(), QByteArray(), id, user, folder});
    }
    static QByteArray Digest(const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
    }
    static FtpFileFacts Facts(std::optional<qint64> size, const char* modified,
                              const char* listed) {
        FtpFileFacts f;
        f.size = size;
        f.modified = QLatin1String(modified);
        f.listed = QLatin1String(listed);
        return f;
    }
    FtpPlacedFile Mdtm() const {
        FtpPlacedFile f;
        f.name = QStringLiteral("a.wav");
        f.size = 100;
        f.fine = QStringLiteral("20261215060103");
        f.digest = Digest("a");
        f.proven = true;
        return f;
    }
    FtpPlacedFile List() const {
        FtpPlacedFile f;
        f.name = QStringLiteral("b\tname.wav");
        f.size = 200;
        f.listed = QStringLiteral("list=Dec 15 06:01");
        f.listedOn = QDate(2026, 12, 20);
        f.digest = Digest("b");
        return f;
    }

    // The memory read, and both files above placed.
    void HoldBoth(FtpPlacedMemory& m) const {
        ASSERT_EQ(m.Load(), FtpPlacedRead::Read);
        ASSERT_TRUE(m.Remember(Mdtm()));
        ASSERT_TRUE(m.Remember(List()));
    }

    QTemporaryDir program_;
};

// A file held is another file only where its size, or a time of a kind both
// give, differs; a file that shows nothing else is one its bytes must prove,
// whatever time the look has to hold (the same time to the second can be
// set, or fall within the server's grain). The same after a new start, with
// the record's digest and proof.
TEST_F(FtpPlacedMemoryTest, ALookTellsAnotherFileButNeverTheSameOne) {
    FtpPlacedMemory m = Memory();
    HoldBoth(m);
    if (HasFatalFailure()) return;
    struct Case {
        const char* what;
        QString name;
        FtpFileFacts look;
        FtpPlacedMatch match;
    } cases[] = {
        {"as it was", "a.wav", Facts(100, "20261215060103", ""), FtpPlacedMatch::ToProve},
        {"its MLSD time", "a.wav", Facts(100, "", "modify=20261215060103"),
         FtpPlacedMatch::ToProve},
        {"another second", "a.wav", Facts(100, "20261215060104", ""), FtpPlacedMatch::Changed},
        {"another size", "a.wav", Facts(101, "20261215060103", ""), FtpPlacedMatch::Changed},
        {"only a LIST time to hold", "a.wav", Facts(100, "", "list=Dec 15 06:01"),
         FtpPlacedMatch::ToProve},
        {"no size", "a.wav", Facts(std::nullopt, "20261215060103", ""), FtpPlacedMatch::ToProve},
        {"not found", "a.wav", Facts(std::nullopt, "", ""), FtpPlacedMatch::New},
        {"never placed", "c.wav", Facts(100, "20261215060103", ""), FtpPlacedMatch::New},
        {"LIST's minute", "b\tname.wav", Facts(200, "", "list=Dec 15 06:01"),
         FtpPlacedMatch::ToProve},
        {"LIST's year since", "b\tname.wav", Facts(200, "", "list=Dec 15 2026"),
         FtpPlacedMatch::ToProve},
        {"LIST's other minute", "b\tname.wav", Facts(200, "", "list=Dec 15 06:02"),
         FtpPlacedMatch::Changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m.Match(c.name, c.look), c.match);
        // Read anew, as the next start of the program reads it.
        FtpPlacedMemory again = Memory();
        ASSERT_EQ(again.Load(), FtpPlacedRead::Read);
        EXPECT_EQ(again.Match(c.name, c.look), c.match);
    }
    FtpPlacedMemory again = Memory();
    ASSERT_EQ(again.Load(), FtpPlacedRead::Read);
    for (const FtpPlacedFile& placed : {Mdtm(), List()}) {
        const FtpPlacedFile* held = again.Find(placed.name);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->digest, placed.digest);
        EXPECT_EQ(held->proven, placed.proven);
        EXPECT_EQ(held->size, placed.size);
    }
}

// One memory per server folder: the same folder however the profile's Server
// ID spells its host and port or the folder its steps, and another for
// another host, port, user or folder; the memory of one folder outlives a
// profile pointed elsewhere and back.
TEST_F(FtpPlacedMemoryTest, EachServerFolderHasItsOwn) {
    FtpPlacedMemory m = Memory();
    HoldBoth(m);
    if (HasFatalFailure()) return;
    struct Case {
        const char* id;
        const char* user;
        const char* folder;
        bool same;
    } cases[] = {
        {"ftp.example.org:21", "clerk", "in/", true},   {"FTP.Example.ORG", "clerk", "in", true},
        {"ftp.example.org:2121", "clerk", "in", false}, {"ftp.example.net", "clerk", "in", false},
        {"ftp.example.org", "typist", "in", false},     {"ftp.example.org", "clerk", "/in", false},
        {"ftp.example.org", "clerk", "in/old", false},  {"ftp.example.org", "clerk", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.user + " " + c.folder);
        FtpPlacedMemory other =
            Memory(QLatin1String(c.id), QLatin1String(c.user), QLatin1String(c.folder));
        ASSERT_EQ(other.Load(), FtpPlacedRead::Read);
        EXPECT_EQ(other.Count(), c.same ? 2 : 0);
        EXPECT_EQ(other.Path() == m.Path(), c.same);
        // A file placed there leaves this folder's memory as it was.
        if (!c.same) {
            ASSERT_TRUE(other.Remember(Mdtm()));
        }
        FtpPlacedMemory back = Memory();
        ASSERT_EQ(back.Load(), FtpPlacedRead::Read);
        EXPECT_EQ(back.Count(), 2);
    }
}

// As a session reached it, a server folder is the address its log-in reached
// (this computer's own addresses as one), the user and the folder as the
// server names it, whatever the profile's spelling; where the session could
// not tell the address or the folder, the spelling stands in.
TEST_F(FtpPlacedMemoryTest, AServerFolderIsTheOneTheSessionReached) {
    const auto memory = [&](const char* reached, const char* folder, const char* id,
                            const char* typed, const char* user = "clerk") {
        return FtpPlacedMemory(program_.path(),
                               {QLatin1String(reached), QByteArray(folder), QLatin1String(id),
                                QLatin1String(user), QLatin1String(typed)});
    };
    const QString one = memory("127.0.0.1:2121", "/in/", "127.0.0.1:2121", "in").Path();
    struct Case {
        const char* reached;
        const char* folder;
        const char* id;
        const char* typed;
        const char* user;
        bool same;
    } cases[] = {
        {"127.0.0.1:2121", "/in/", "localhost:2121", "/in", "clerk", true},
        {"[::1]:2121", "/in/", "localhost:2121", "in/", "clerk", true},
        {"127.0.0.2:2121", "/in", "127.0.0.2:2121", "../in", "clerk", true},
        {"127.0.0.1:2121", "/in/", "127.0.0.1:2121", "in", "typist", false},
        {"127.0.0.1:2122", "/in/", "127.0.0.1:2122", "in", "clerk", false},
        {"10.0.0.1:2121", "/in/", "10.0.0.1:2121", "in", "clerk", false},
        {"127.0.0.1:2121", "/", "127.0.0.1:2121", "", "clerk", false},
        {"127.0.0.1:2121", "/in/old/", "127.0.0.1:2121", "in/old", "clerk", false},
        {"", "", "127.0.0.1:2121", "in", "clerk", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reached) + " " + c.folder + " " + c.user);
        EXPECT_EQ(memory(c.reached, c.folder, c.id, c.typed, c.user).Path() == one, c.same);
    }
    // The root as the server names it is one folder, from "" or "/".
    EXPECT_EQ(memory("127.0.0.1:21", "/", "127.0.0.1", "").Path(),
              memory("[::1]:21", "/", "localhost", "/").Path());
}

// Files let go of stay gone after a new start; a line cut by a crash as it
// was appended, or a line that is no record in the middle, is damage: told,
// the records before it are kept and the file is made whole again, so that
// the next line appended is read whole. A file that cannot be read is told
// so and left as it is.
TEST_F(FtpPlacedMemoryTest, WhatIsForgottenCutDamagedOrUnreadable) {
    FtpPlacedMemory m = Memory();
    HoldBoth(m);
    if (HasFatalFailure()) return;
    const QSet<QString> gone =
        m.GoneOrChanged({QStringLiteral("a.wav")}, [&](const QString&) { return FtpFileFacts(); });
    EXPECT_EQ(gone, QSet<QString>{QStringLiteral("b\tname.wav")});
    ASSERT_TRUE(m.Forget(gone));
    FtpPlacedMemory read = Memory();
    ASSERT_EQ(read.Load(), FtpPlacedRead::Read);
    EXPECT_EQ(read.Count(), 1);
    EXPECT_TRUE(read.Holds(QStringLiteral("a.wav")));

    const auto append = [&](const QByteArray& text) {
        QFile f(read.Path());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(text);
    };
    append("+\t300\t20261215060103\t\t2026-12-20\t" + Digest("c").toHex() + "\t1\tcut");
    FtpPlacedMemory cut = Memory();
    ASSERT_EQ(cut.Load(), FtpPlacedRead::Damaged);
    EXPECT_EQ(cut.Count(), 1);
    FtpPlacedFile next = Mdtm();
    next.name = QStringLiteral("next.wav");
    ASSERT_TRUE(cut.Remember(next));
    FtpPlacedMemory afterCut = Memory();
    ASSERT_EQ(afterCut.Load(), FtpPlacedRead::Read);
    EXPECT_EQ(afterCut.Count(), 2);
    EXPECT_TRUE(afterCut.Holds(QStringLiteral("next.wav")));
    ASSERT_TRUE(afterCut.Forget({QStringLiteral("next.wav")}));

    // Its first line and first record, a damaged line, and a record after it.
    QList<QByteArray> lines = ReadAll(read.Path()).split('\n');
    {
        QFile f(read.Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray first = lines[1];
        f.write(lines[0] + '\n' + first + "\n\x01\x02 damaged\n" +
                lines[1].replace("a.wav", "later.wav") + '\n');
    }
    FtpPlacedMemory damaged = Memory();
    EXPECT_EQ(damaged.Load(), FtpPlacedRead::Damaged);
    EXPECT_EQ(damaged.Count(), 1);
    EXPECT_FALSE(damaged.Holds(QStringLiteral("later.wav")));
    FtpPlacedMemory whole = Memory();
    EXPECT_EQ(whole.Load(), FtpPlacedRead::Read);
    EXPECT_EQ(whole.Count(), 1);

    ASSERT_TRUE(QFile::remove(whole.Path()));
    ASSERT_TRUE(QDir().mkdir(whole.Path()));
    FtpPlacedMemory unreadable = Memory();
    EXPECT_EQ(unreadable.Load(), FtpPlacedRead::Unreadable);
    EXPECT_TRUE(QFileInfo(whole.Path()).isDir());
}

// At its bound the oldest file leaves first; files placed and let go of
// again and again leave the file small.
TEST_F(FtpPlacedMemoryTest, ItKeepsItsNewestFilesAndStaysSmall) {
    FtpPlacedMemory m = Memory();
    ASSERT_EQ(m.Load(), FtpPlacedRead::Read);
    for (int i = 0; i < 500; ++i) {
        FtpPlacedFile f = Mdtm();
        f.name = QStringLiteral("once%1.wav").arg(i);
        ASSERT_TRUE(m.Remember(f));
        ASSERT_TRUE(m.Forget({f.name}));
    }
    EXPECT_LT(QFileInfo(m.Path()).size(), 64 * 1024);
    ASSERT_TRUE(m.Remember(Mdtm()));
    for (int i = 0; i < FtpPlacedMemory::kMostFiles; ++i) {
        FtpPlacedFile f = Mdtm();
        f.name = QStringLiteral("n%1.wav").arg(i);
        ASSERT_TRUE(m.Remember(f));
    }
    FtpPlacedMemory read = Memory();
    ASSERT_EQ(read.Load(), FtpPlacedRead::Read);
    EXPECT_EQ(read.Count(), FtpPlacedMemory::kMostFiles);
    EXPECT_FALSE(read.Holds(QStringLiteral("a.wav")));
    EXPECT_TRUE(read.Holds(QStringLiteral("n0.wav")));
    EXPECT_LT(QFileInfo(read.Path()).size(), 4 * 1024 * 1024);
}

} // namespace
} // namespace velmora::test
