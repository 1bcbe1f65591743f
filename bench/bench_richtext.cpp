// Laying out a rich-text paragraph of 2,000 characters with 50 tags (links,
// icons, colours) through CustomText, and one with 50 emoji tokens through
// EmojiText, against the toolkit's plain Text laying out 2,000 characters.
// Each iteration sets the text anew, processes it and builds the mesh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "RatioReporter.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/CustomText.h"
#include "ui/EmojiText.h"

namespace {

using Engine::SceneObject;
using Engine::UI::RectTransform;

// The trailing space keeps the words apart when the 76 characters are joined end to end.
const std::string WORDS =
    "the caravan from the northern pass brings grain salt and iron to the market ";

// The remainder of `n` picks one of five kinds, so 50 tags hold 20 links, 10 icons, 10 coloured
// and 10 bold words. Only the first kind writes `n` itself, so its length grows with the digits.
std::string Tag(int n) {
    switch (n % 5) {
        case 0:
            return "<a msg=open" + std::to_string(n) + ">Mail</a>";
        case 1:
            return "<quad name=gem size=20/>";
        case 2:
            return "<color=#ff8800ff>gold</color>";
        case 3:
            return "<a color=#3366ffff msg=hero lb=[ rb=]>Hero</a>";
        default:
            return "<b>bold</b>";
    }
}

// 2,000 characters: words, and with `tags` that many tags spread evenly through them.
std::string Paragraph(int tags, int variant) {
    // Tag lengths differ, so they are added up first, with one space for each; 50 tags take 1,318
    // + 50 = 1,368 characters.
    std::size_t tagChars = 0;
    for (int n = 0; n < tags; ++n)
        tagChars += Tag(n).size() + 1;
    // What the tags leave is split evenly: (2000 - 1368) / 50 gives 12 characters of words before
    // each tag. The subtraction is unsigned, so the tags must fit within 2,000 characters.
    std::size_t chunk = tags > 0 ? (2000 - tagChars) / static_cast<std::size_t>(tags) : 2000;
    std::string words;
    while (words.size() < 2000 + chunk)
        words += WORDS;
    std::string out;
    std::size_t at = static_cast<std::size_t>(variant) % 7;
    // Without tags the loop still runs once and copies the 2,000 characters as one chunk.
    for (int n = 0; n < std::max(tags, 1); ++n) {
        out += words.substr(at, chunk);
        at += chunk;
        if (tags > 0) {
            out += ' ';
            out += Tag(n);
        }
    }
    // Makes up for the rounding down of `chunk`: 50 tags leave the text at 1,968 characters, so 32
    // more follow.
    while (out.size() < 2000)
        out += words[at++ % words.size()];
    return out;
}

std::string EmojiParagraph(int variant) {
    std::string out;
    int placed = 0;
    while (out.size() < 2000) {
        out += WORDS.substr(static_cast<std::size_t>(variant) % 7, 32);
        // `placed` is already raised when its parity is read, so the first token is a bare
        // [smile], the second a [cry] inside a link, and so on by turns.
        if (placed++ < 50)
            out += placed % 2 ? "[smile] " : "<a href=x>[cry]</a> ";
    }
    return out;
}

struct Stage {
    Engine::Player player;
    std::shared_ptr<Engine::UI::Canvas> canvas;
    Stage() {
        Engine::Screen::SetResolution(800, 600);
        canvas = SceneObject::Create<RectTransform>("Canvas")->AddComponent<Engine::UI::Canvas>();
    }
    // Gives every component the same rectangle and font size, so the timings differ only by the
    // text and the class laying it out.
    template <class T>
    std::shared_ptr<T> Make() {
        auto object = SceneObject::Create<RectTransform>("text");
        object->transform()->SetParent(canvas->transform(), false);
        std::static_pointer_cast<RectTransform>(object->transform())->SetSizeDelta({600, 2000});
        auto text = object->template AddComponent<T>();
        text->SetFontSize(18);
        return text;
    }
};

void BM_PlainText(benchmark::State& state) {
    Stage stage;
    auto text = stage.Make<Engine::UI::Text>();
    // Built before the loop, so making the strings is not timed. Taking them in turn hands each
    // SetText a text that differs from the one before.
    std::string variants[2] = {Paragraph(0, 0), Paragraph(0, 1)};
    int i = 0;
    for (auto _ : state) {
        text->SetText(variants[i++ % 2]);
        benchmark::DoNotOptimize(text->mesh().size());
    }
}
BENCHMARK(BM_PlainText)->Unit(benchmark::kMicrosecond);

void BM_CustomText50Tags(benchmark::State& state) {
    Stage stage;
    auto text = stage.Make<Vorn::Framework::CustomText>();
    std::string variants[2] = {Paragraph(50, 0), Paragraph(50, 1)};
    int i = 0;
    for (auto _ : state) {
        text->SetText(variants[i++ % 2]);
        text->Update();  // the per-frame processing of a changed text
        benchmark::DoNotOptimize(text->mesh().size());
    }
    // Read once after the timing, from the last text set; the paragraph holds 20 <a> and 10 <quad>
    // tags to compare with.
    state.counters["links"] = static_cast<double>(text->hyperLinkInfos().size());
    state.counters["icons"] = static_cast<double>(text->imageInfos().size());
}
BENCHMARK(BM_CustomText50Tags)->Unit(benchmark::kMicrosecond);

void BM_EmojiText50Tokens(benchmark::State& state) {
    Stage stage;
    // The keys must match the tokens EmojiParagraph writes, and the index is set before the
    // component gets its first text.
    EmojiText::SetEmojiIndex(
        EmojiText::ParseEmojiTable("key\tname\tx\ty\tsize\tnote\n"
                                   "[smile]\ts\t0\t0.75\t0.25\t-\n"
                                   "[cry]\tc\t0.25\t0.75\t0.25\t-\n"));
    auto text = stage.Make<EmojiText>();
    std::string variants[2] = {EmojiParagraph(0), EmojiParagraph(1)};
    int i = 0;
    for (auto _ : state) {
        text->SetText(variants[i++ % 2]);
        benchmark::DoNotOptimize(text->mesh().size());
    }
}
BENCHMARK(BM_EmojiText50Tokens)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return VornBench::RunWithRatios(argc, argv,
                                    {{"BM_CustomText50Tags", "BM_PlainText", "reported"},
                                     {"BM_EmojiText50Tokens", "BM_PlainText", "reported"}});
}
