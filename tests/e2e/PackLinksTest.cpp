/*
 * Packs small folder trees holding links, a FIFO and a socket, and checks which of them the pack
 * subcommand refuses and how it stores the rest. FreshTree lays out the folder, a test adds its
 * special entries, and Pack runs the program on it. Refused trees must leave no archive behind;
 * accepted ones are opened again with ContentArchive to compare the stored bytes.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ProgramRun.h"
#include "engine/content/ContentArchive.h"

namespace fs = std::filesystem;

namespace {

// A folder to pack, with one ordinary file beside whatever a case adds.
struct Tree {
    // Holds src, the archive and secret.txt, so whatever lies here but not in src counts as
    // outside.
    fs::path dir;
    fs::path src;
    fs::path app;
};

// Clears what an earlier call with the same name left, so a planted link or an old archive cannot
// leak into the next case.
Tree FreshTree(const std::string& name) {
    Tree tree;
    tree.dir = fs::path(testing::TempDir()) / "vorn-e2e-pack" / name;
    fs::remove_all(tree.dir);
    tree.src = tree.dir / "src";
    tree.app = tree.dir / "app.zip";
    fs::create_directories(tree.src / "assets/Game");
    std::ofstream(tree.src / "assets/Game/main.lua") << "print(1)";
    std::ofstream(tree.dir / "secret.txt") << "outside the folder";
    return tree;
}

ProgramRun Pack(const Tree& tree) {
    return RunVorn("pack '" + tree.src.string() + "' -o '" + tree.app.string() + "'");
}

}  // namespace

TEST(PackCommand, RefusesWhatIsNeitherAFileNorAFolderInside) {
    struct Case {
        const char* name;
        std::function<void(const Tree&)> plant;
        // Stops before any part that depends on where the temporary folder is, which is why some
        // rows end at the opening quote.
        std::string expected;  // after "vorn pack: '<src>/assets/"
    };
    const Case cases[] = {
        {"link to a file outside",
         [](const Tree& t) { fs::create_symlink(t.dir / "secret.txt", t.src / "assets/evil"); },
         "evil' links to '"},
        {"link to a system file",
         [](const Tree& t) { fs::create_symlink("/etc/hostname", t.src / "assets/Game/host"); },
         "Game/host' links to '/etc/hostname', outside the folder '"},
        {"link to a folder outside",
         [](const Tree& t) { fs::create_directory_symlink(t.dir, t.src / "assets/up"); },
         "up' links to '"},
        {"relative link climbing out",
         [](const Tree& t) {
             // A relative link is resolved from its own folder: from src/assets/Game, three steps
             // up lead through assets and src to dir, where secret.txt lies.
             fs::create_symlink("../../../secret.txt", t.src / "assets/Game/climb");
         },
         "Game/climb' links to '"},
        {"dangling link",
         [](const Tree& t) { fs::create_symlink(t.dir / "missing", t.src / "assets/gone"); },
         "gone' is a dangling link."},
        {"link loop",
         [](const Tree& t) { fs::create_directory_symlink("..", t.src / "assets/Game/loop"); },
         "Game/loop' links back into its own folder."},
        {"FIFO",
         [](const Tree& t) { ASSERT_EQ(::mkfifo((t.src / "assets/pipe").c_str(), 0600), 0); },
         "pipe' is a FIFO, neither a file nor a folder."},
        {"socket",
         [](const Tree& t) {
             int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(fd, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::string path = (t.src / "assets/sock").string();
             // Strictly less, so that the zeroed address keeps a terminating null after the copied
             // path.
             ASSERT_LT(path.size(), sizeof(address.sun_path));
             path.copy(address.sun_path, path.size());
             // Binding is what creates the socket's entry in the folder. Closing the descriptor
             // does not remove it, so it is still there to be packed.
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
             ::close(fd);
         },
         "sock' is a socket, neither a file nor a folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree = FreshTree("refused");
        // An ASSERT that fails inside plant leaves only the lambda, and the checks below still
        // run.
        c.plant(tree);
        ProgramRun run = Pack(tree);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        std::string prefix = "vorn pack: '" + (tree.src / "assets").string() + "/";
        EXPECT_NE(run.output.find(prefix + c.expected), std::string::npos) << run.output;
        // The ordinary main.lua is in each tree too, so this shows that one bad entry stops the
        // whole archive.
        EXPECT_FALSE(fs::exists(tree.app));
    }
}

TEST(PackCommand, LinksInsideArePackedAsWhatTheyLeadTo) {
    Tree tree = FreshTree("inside");
    fs::create_directories(tree.src / "resources/Shared");
    std::ofstream(tree.src / "resources/Shared/config.json") << "{\"a\": 1}";
    fs::create_symlink("main.lua", tree.src / "assets/Game/alias.lua");
    // Seen from assets/Game, two steps up is src, so the target is resources/Shared inside the
    // packed folder.
    fs::create_directory_symlink("../../resources/Shared", tree.src / "assets/Game/Shared");
    ProgramRun run = Pack(tree);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The text print(1) and the link's target main.lua are both 8 characters long, so the size
    // does not tell them apart. The read below does.
    EXPECT_NE(run.output.find("deflated assets/Game/alias.lua (8 bytes)"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("folder   assets/Game/Shared/"), std::string::npos) << run.output;
    auto archive = Engine::ContentArchive::Open(tree.app.string());
    auto text = [&](const char* name) {
        auto bytes = archive->Read(name);
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text("assets/Game/alias.lua"), "print(1)");
    EXPECT_EQ(text("assets/Game/Shared/config.json"), "{\"a\": 1}");
    // The folder is stored under both paths, the link's and its own.
    EXPECT_EQ(text("resources/Shared/config.json"), "{\"a\": 1}");
}
