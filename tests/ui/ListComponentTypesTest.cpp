/*
 * Builds one row object holding an image, a table view and two text children, clones it with
 * Object::Instantiate, and reads the settings back from the clone. The row is set up through the
 * components' ordinary setters, so the checks cover what a copy must carry over: sizes, colours,
 * texts and the reference from the list to its cell. A last loop looks up component names in the
 * registry that RegisterListComponentTypes fills.
 */
#include <gtest/gtest.h>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/CustomText.h"
#include "ui/EmojiText.h"
#include "ui/ListComponentTypes.h"
#include "ui/UITableView.h"

using namespace Engine;
using namespace Engine::UI;
using namespace Vorn::Framework;

TEST(ListComponentTypes, TemplatesCopyWithTheirListsAndTexts) {
    RegisterListComponentTypes();
    // The fixture of the rich-text suites registers before each of its tests too, so a repeated
    // call has to be harmless.
    RegisterListComponentTypes();  // once is enough
    Player player;
    auto row = SceneObject::Create<RectTransform>("row");
    std::static_pointer_cast<RectTransform>(row->transform())->SetSizeDelta({320, 48});
    row->AddComponent<Image>()->SetColor({0.2f, 0.3f, 0.4f, 1});
    auto title = SceneObject::Create<RectTransform>("title");
    title->transform()->SetParent(row->transform(), false);
    auto custom = title->AddComponent<CustomText>();
    custom->SetText("<a msg=open>Mail</a> <quad name=gem/>");
    custom->SetFontSize(18);
    auto note = SceneObject::Create<RectTransform>("note");
    note->transform()->SetParent(row->transform(), false);
    note->AddComponent<EmojiText>()->SetText("<a href=x>hi</a> [smile]");
    auto list = row->AddComponent<UITableView>();
    // The cell is a child of the row being copied, which makes this a reference inside the tree
    // that the copy has to redirect.
    list->SetCell(title);
    list->SetHeadPadding(4);
    list->SetCache(3);

    auto copy = Object::Instantiate(row);
    EXPECT_EQ(std::static_pointer_cast<RectTransform>(copy->transform())->sizeDelta(),
              (Vector2{320, 48}));
    EXPECT_EQ(copy->GetComponent<Image>()->color(), (Color{0.2f, 0.3f, 0.4f, 1}));
    auto copiedText = copy->transform()->Find("title")->sceneObject()->GetComponent<CustomText>();
    ASSERT_NE(copiedText, nullptr);
    EXPECT_EQ(copiedText->text(), "<a msg=open>Mail</a> <quad name=gem/>");
    EXPECT_EQ(copiedText->fontSize(), 18);
    auto copiedNote = copy->transform()->Find("note")->sceneObject()->GetComponent<EmojiText>();
    ASSERT_NE(copiedNote, nullptr);
    EXPECT_EQ(copiedNote->richText(), "<a href=x>hi</a> [smile]");
    // The string has one href link, so one entry must exist on the copy although no frame has been
    // stepped.
    EXPECT_EQ(copiedNote->hrefInfos().size(), 1u);
    auto copiedList = copy->GetComponent<UITableView>();
    ASSERT_NE(copiedList, nullptr);
    // References into the copied tree point into the copy.
    EXPECT_EQ(copiedList->cell(), copy->transform()->Find("title")->sceneObject());
    EXPECT_EQ(copiedList->headPadding(), 4);
    EXPECT_EQ(copiedList->cache(), 3u);
    for (const char* name :
         {"UITableView", "UIScrollPage", "UIMultiScroller", "UIMultiScrollIndex",
          "UIScrollCellAlphaChange", "CustomText", "EmojiText", "SpriteAnim", "ConfigSpriteAnim"}) {
        EXPECT_NE(ComponentRegistry::Instance().Find(name), nullptr) << name;
    }
}
