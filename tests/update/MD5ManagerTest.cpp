/*
 * Checks how the MD5 list is read from XML and written back. Decoding keeps the order of the
 * entries and puts MD5s in lower case, and one bad entry makes it throw instead of returning part
 * of a list. The last test sends a list through the encoder and a file on disk to show that both
 * directions agree.
 */
#include "update/MD5Manager.h"

#include <gtest/gtest.h>

#include <string>

#include "UpdateTestSupport.h"
#include "base/Exceptions.h"

using namespace UpdateTest;

namespace {

TEST(MD5Manager, ReadsEntriesInListOrderWithLowerCaseMD5) {
    // The element called Other still counts as an entry, so attributes matter and the tag name
    // does not. The size 5000000000 is above 4294967295 and would not fit in 32 bits.
    auto files = MD5Manager::DecodeMD5VersionText(
        "<?xml version=\"1.0\"?>\n<MD5Files>\n"
        "  <File name=\"b/two.txt\" md5=\"ABCDEF0123456789ABCDEF0123456789\" size=\"12\"/>\n"
        "  <Other name=\"a.txt\" md5=\"00ff\" size=\"0\"/>\n"
        "  <!-- comments are not entries -->\n"
        "  <File name=\"big.bin\" md5=\"11\" size=\"5000000000\"/>\n"
        "</MD5Files>\n");
    ASSERT_EQ(files.Count(), 3u);
    std::vector<std::string> names;
    for (const auto& info : files)
        names.push_back(info.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"b/two.txt", "a.txt", "big.bin"}));
    EXPECT_EQ(files.Find("b/two.txt")->MD5, "abcdef0123456789abcdef0123456789");
    EXPECT_EQ(files.Find("b/two.txt")->Size, 12);
    EXPECT_EQ(files.Find("big.bin")->Size, 5000000000LL);
    EXPECT_EQ(files.Find("missing"), nullptr);
}

TEST(MD5Manager, AnyFaultMakesTheWholeListUnreadable) {
    // Each text breaks one rule, so a row that stops throwing points to the check that was lost.
    struct Row {
        const char* name;
        const char* text;
    };
    Row rows[] = {
        {"not XML", "<MD5Files><File name=\"a\""},
        {"no MD5Files root", "<Files><File name=\"a\" md5=\"1\" size=\"1\"/></Files>"},
        {"missing name", "<MD5Files><File md5=\"1\" size=\"1\"/></MD5Files>"},
        {"missing md5", "<MD5Files><File name=\"a\" size=\"1\"/></MD5Files>"},
        {"missing size", "<MD5Files><File name=\"a\" md5=\"1\"/></MD5Files>"},
        {"size not a number", "<MD5Files><File name=\"a\" md5=\"1\" size=\"12k\"/></MD5Files>"},
        {"empty size", "<MD5Files><File name=\"a\" md5=\"1\" size=\"\"/></MD5Files>"},
        {"duplicate name",
         "<MD5Files><File name=\"a\" md5=\"1\" size=\"1\"/><File name=\"a\" md5=\"2\" "
         "size=\"2\"/></MD5Files>"},
        {"text child", "<MD5Files>stray<File name=\"a\" md5=\"1\" size=\"1\"/></MD5Files>"},
    };
    for (const Row& row : rows) {
        EXPECT_THROW(MD5Manager::DecodeMD5VersionText(row.text), std::exception) << row.name;
    }
    // A missing file has its own exception type, which lets a caller tell it from a damaged list.
    EXPECT_THROW(MD5Manager::DecodeMD5Version("/nonexistent/MD5Version.xml"),
                 Vorn::FileNotFoundException);
}

TEST(MD5Manager, EncodedListReadsBackTheSame) {
    MD5FileDictionary files;
    // The ampersand and the quotes below must be escaped in an attribute, or the list could not be
    // read back.
    files.Add({"a & b.txt", "0123", 7});
    files.Add({"dir/\"q\".bin", "ffff", 0});
    std::string path = MakeTempDir("vorn-md5") + "/MD5Version.xml";
    WriteFile(path, MD5Manager::EncodeMD5Version(files));
    auto back = MD5Manager::DecodeMD5Version(path);
    ASSERT_EQ(back.Count(), 2u);
    EXPECT_EQ(back.Find("a & b.txt")->Size, 7);
    EXPECT_EQ(back.Find("dir/\"q\".bin")->MD5, "ffff");
    // MD5 and size differ here, so the name alone decides what is a duplicate.
    EXPECT_THROW(files.Add({"a & b.txt", "1", 1}), Vorn::DuplicateKeyException);
}

}  // namespace
