/*
 * Compares the reference pages generated from the registered types with the copies in the source
 * tree, and looks for sample entries in the generated text. Both tests rely on there being exactly
 * two pages, and the second on their order.
 */
#include "boot/ReferenceDocs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps line ends as stored, so pages compare byte for byte. A file that can't be
    // opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The checked-in references are what the registration gives; a change to a
// registered class, field or enumeration that forgets the pages fails here.
TEST(ReferenceDocs, CheckedInPagesMatchTheRegistration) {
    auto pages = Town::ReferenceDocs::Write();
    ASSERT_EQ(pages.size(), 2u);
    for (const auto& page : pages) {
        std::string checkedIn = ReadFile(std::filesystem::path(VORN_SOURCE_DIR) / page.path);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both pages in full.
        EXPECT_TRUE(checkedIn == page.text)
            << page.path
            << " differs from the registration; regenerate it with `vorn docs` from the "
               "tree's root";
    }
}

TEST(ReferenceDocs, PagesNameTheDescribedComponentsAndClasses) {
    auto pages = Town::ReferenceDocs::Write();
    ASSERT_EQ(pages.size(), 2u);
    struct Case {
        std::size_t page;
        const char* text;
    } cases[] = {
        {0, "### Engine.UI.Canvas : Engine.Behaviour"},
        {0, "`sortingOrder` rw"},
        {0, "### enum Vorn.Framework.UI.UIEventType"},
        {0, "- `PointerDoubleClick` = 204"},
        {1, "## Canvas"},
        {1,
         "| `renderMode` | Enum | `0` | 0 `ScreenSpaceOverlay`, 1 `ScreenSpaceCamera`, 2 "
         "`WorldSpace` |"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(pages[c.page].text.find(c.text), std::string::npos)
            << pages[c.page].path << " lacks: " << c.text;
    }
}
