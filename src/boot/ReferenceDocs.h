#pragma once

#include <string>
#include <vector>

namespace Town {

// The references written from the live registration: the script API (every
// class, function and enumeration a script state gets) and the components
// (every registered type with its prefab fields). `vorn docs` writes them into
// the tree; a test compares the checked-in pages with them. Main thread only.
class ReferenceDocs {
public:
    struct Page {
        std::string path;  // relative to the tree's root, '/'-separated
        std::string text;
    };

    // Installs every layer's exports and component types (as the game does),
    // opens a script state with them and writes both pages.
    static std::vector<Page> Write();
};

}  // namespace Town
