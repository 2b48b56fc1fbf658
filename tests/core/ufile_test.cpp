/*
 * Tests writeFileAtomic and TAtomicFile, which replace a file's contents through a temporary and
 * report failures as text in an out string. Each case runs in its own scratch folder. Afterwards
 * it counts the folder's entries to show that no temporary stays behind, whether the write
 * succeeds or fails. The cases cover kept permissions, links followed or replaced, a full disk,
 * and outputs that are not regular files. They also cover the rule that refuses links owned by
 * other users in shared sticky folders.
 */
#include "ufile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../support/qwfullfs.h"
#include "../support/qwotheruser.h"

namespace fs = std::filesystem;
using qwtest::readFile;

namespace {

// Counts a folder's entries but skips any entry named ".fill", so the full-disk case counts only
// what the writer left there.
size_t entries(const fs::path& dir) {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != ".fill") ++n;
    return n;
}

}  // namespace

TEST(AtomicFile, ReplacesWholeAndKeepsPermissions) {
    qwtest::TScratch s;
    fs::path p = s.dir / "doc.html";
    std::ofstream(p) << "old";
    // The existing file's mode 0640 must survive the replacement. The later call passes 0600 as
    // the mode for a file that does not yet exist.
    chmod(p.c_str(), 0640);
    std::string err;
    ASSERT_TRUE(writeFileAtomic(p, "new contents", err)) << err;
    EXPECT_EQ(readFile(p), "new contents");
    struct stat st {};
    stat(p.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // One entry means the temporary either took the name or was removed.
    EXPECT_EQ(entries(s.dir), 1u);

    ASSERT_TRUE(writeFileAtomic(s.dir / "private", "x", err, 0600)) << err;
    stat((s.dir / "private").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, LinkKeptAndItsFileReplaced) {
    qwtest::TScratch s;
    std::ofstream(s.dir / "real") << "old";
    fs::create_symlink("real", s.dir / "link");
    std::string err;
    ASSERT_TRUE(writeFileAtomic(s.dir / "link", "new", err)) << err;
    EXPECT_TRUE(fs::is_symlink(s.dir / "link"));
    EXPECT_EQ(readFile(s.dir / "real"), "new");
}

// The error texts match the C library's messages for the failing system calls.
TEST(AtomicFile, FailuresLeaveTheOldFileAndNoTemporary) {
    qwtest::TScratch s;
    std::string err;
    EXPECT_FALSE(writeFileAtomic(s.dir / "missing" / "x", "y", err));
    EXPECT_EQ(err, "No such file or directory");
    fs::create_directory(s.dir / "folder");
    EXPECT_FALSE(writeFileAtomic(s.dir / "folder", "y", err));
    EXPECT_EQ(err, "Is a directory");
    // Only "folder" remains, so neither failure left a temporary behind.
    EXPECT_EQ(entries(s.dir), 1u);
}

TEST(AtomicFile, FullDisk) {
    qwtest::TFullFolder full;
    // The fixture puts the reason it cannot be used into unusable; the test is skipped rather than
    // failed then.
    if (!full.unusable.empty()) GTEST_SKIP() << full.unusable;
    fs::path p = full.dir / "doc.html";
    std::ofstream(p) << "the user's document";
    full.fill(1000);
    std::string err;
    // The 100000 bytes do not fit. The write must fail with the old contents intact and no partial
    // temporary left.
    EXPECT_FALSE(writeFileAtomic(p, std::string(100000, 'z'), err));
    EXPECT_EQ(err, "No space left on device");
    EXPECT_EQ(readFile(p), "the user's document");
    EXPECT_EQ(entries(full.dir), 1u);

}

// An output that exists and is no regular file is refused and left as it is.
TEST(AtomicFile, DevicesAndFifosAreRefused) {
    qwtest::TScratch s;
    ASSERT_EQ(mkfifo((s.dir / "fifo").c_str(), 0666), 0);
    std::string err;
    EXPECT_FALSE(writeFileAtomic(s.dir / "fifo", "x", err));
    EXPECT_EQ(err, "not a regular file (a device, FIFO or socket is never replaced)");
    EXPECT_TRUE(fs::is_fifo(s.dir / "fifo"));
    fs::create_symlink("fifo", s.dir / "to-fifo");
    EXPECT_FALSE(writeFileAtomic(s.dir / "to-fifo", "x", err));
    EXPECT_TRUE(fs::is_fifo(s.dir / "fifo"));
    // Two entries remain, the FIFO and the link to it, and nothing else.
    EXPECT_EQ(entries(s.dir), 2u);
}

// A dangling link is followed: its file is made and the link stays. Relative links
// count from their own folder, chains to the end.
TEST(AtomicFile, DanglingLinksAreFollowed) {
    qwtest::TScratch s;
    fs::create_directory(s.dir / "sub");
    fs::create_symlink("sub/real", s.dir / "first");
    // The chain is sub/second to ../first (counted from sub, so the top-level "first"), then to
    // sub/real (counted from the top folder). That file does not exist yet.
    fs::create_symlink("../first", s.dir / "sub" / "second");
    std::string err;
    ASSERT_TRUE(writeFileAtomic(s.dir / "sub" / "second", "made", err)) << err;
    EXPECT_TRUE(fs::is_symlink(s.dir / "first"));
    EXPECT_TRUE(fs::is_symlink(s.dir / "sub" / "second"));
    EXPECT_EQ(readFile(s.dir / "sub" / "real"), "made");
}

// Replacing: a link at the name is an entry like any other, its target untouched.
TEST(AtomicFile, ReplacedLinksAreNotFollowed) {
    qwtest::TScratch s;
    std::ofstream(s.dir / "target") << "kept";
    fs::create_symlink("target", s.dir / "name");
    // The replace policy makes the link name itself the target of the write, so the link becomes a
    // regular file.
    TAtomicFile f((s.dir / "name").string(), -1, TlinkPolicy::replace);
    // write and commit must both succeed; error() gives the reason if either fails.
    ASSERT_TRUE(f.write("new") && f.commit()) << f.error();
    EXPECT_FALSE(fs::is_symlink(s.dir / "name"));
    EXPECT_EQ(readFile(s.dir / "name"), "new");
    EXPECT_EQ(readFile(s.dir / "target"), "kept");
}

// A link is followed only where the kernel follows one with fs.protected_symlinks on: in a
// sticky folder others may write, only a link of this user or of the folder's owner.
TEST(AtomicFile, LinksOfOtherUsersInSharedFoldersAreNotFollowed) {
    QW_NEEDS_ANOTHER_USER();
    // another is a second user id distinct from other; it owns both the folder and the link in the
    // "folder's owner" case.
    const uid_t other = qwtest::otherUid, another = other - 1;
    struct TCase {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool dangling, followed;
    } cases[] = {
        {"own link in /tmp-like folder", 01777, 0, 0, false, true},
        {"other's link in /tmp-like folder", 01777, 0, other, false, false},
        {"other's dangling link in /tmp-like folder", 01777, 0, other, true, false},
        {"link of the folder's owner", 01777, another, another, false, true},
        {"other's link in a folder without the sticky bit", 0777, 0, other, false, true},
        {"other's link in a folder only its owner writes", 0755, other, other, false, true},
    };
    // Each case builds a fresh scratch folder holding a shared folder with the given owner and
    // mode, plus a link inside it pointing at a file outside.
    for (const TCase& c : cases) {
        qwtest::TScratch s;
        const fs::path shared = s.dir / "shared", target = s.dir / "root-only";
        fs::create_directory(shared);
        ASSERT_EQ(chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
        if (!c.dangling) std::ofstream(target) << "root's file";
        fs::create_symlink(target, shared / "out.pdf");
        // lchown sets the owner of the link itself, not of the file it points to.
        ASSERT_EQ(lchown((shared / "out.pdf").c_str(), c.linkOwner, c.linkOwner), 0);
        std::string err;
        const bool written = writeFileAtomic(shared / "out.pdf", "output", err);
        EXPECT_EQ(written, c.followed) << c.what << ": " << err;
        // The link stays in place in every case, whether it was followed or refused.
        EXPECT_TRUE(fs::is_symlink(shared / "out.pdf")) << c.what;
        if (c.followed) {
            EXPECT_EQ(readFile(target), "output") << c.what;
            continue;
        }
        // A refusal names the link's owner by user id.
        EXPECT_NE(err.find("belongs to user " + std::to_string(c.linkOwner)), std::string::npos) << err;
        EXPECT_NE(err.find("not followed"), std::string::npos) << err;
        // A dangling target is still missing after a refusal, so nothing was made through the
        // link.
        EXPECT_EQ(fs::exists(target), !c.dangling) << c.what;
        if (!c.dangling) EXPECT_EQ(readFile(target), "root's file") << c.what;
        EXPECT_EQ(entries(shared), 1u) << c.what;  // no temporary left
    }
}

// A link on the way to the file counts too: another user's folder link in /tmp.
TEST(AtomicFile, FolderLinksOfOtherUsersAreNotFollowed) {
    QW_NEEDS_ANOTHER_USER();
    qwtest::TSharedTmp shared;
    qwtest::TScratch mine;
    // The link named "reports" is a folder on the path, not the file itself; it is given to the
    // other user, so the path through it must be refused.
    fs::create_symlink(mine.dir, shared.dir / "reports");
    ASSERT_EQ(lchown((shared.dir / "reports").c_str(), qwtest::otherUid, qwtest::otherUid), 0);
    std::string err;
    EXPECT_FALSE(writeFileAtomic(shared.dir / "reports" / "q1.pdf", "x", err));
    EXPECT_NE(err.find("not followed"), std::string::npos) << err;
    // Nothing appears in the folder the link points to.
    EXPECT_FALSE(fs::exists(mine.dir / "q1.pdf"));
}
