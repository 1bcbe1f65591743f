#pragma once

#include <string>
#include <vector>

#include "update/AbstractHotfix.h"
#include "update/MD5Manager.h"

namespace Vorn::Framework {

// The update runner of MD5 file lists: compares the remote "MD5Version.xml"
// with the one in RelativePath of the outer package and fetches what changed
// into that folder. Every name of the remote list is checked before anything
// is downloaded ('\\' counts as a folder separator), and every local file is
// verified against the list, so one damaged since the last run is fetched
// again. Main thread only.
class MD5FileHotfix : public AbstractHotfix<MD5FileHotfix> {
public:
    // The folder inside the outer package that the update fills ("" or ending in "/").
    std::string RelativePath;

    void Init() override {}
    void Final() override {}
    std::string TypeName() const override { return "Vorn.Framework.MD5FileHotfix"; }

    std::string GetVersionName() override { return "MD5Version.xml"; }
    std::string SwitchLocalFileName(const std::string& fileName) override;
    // RootUri + the name, with characters that would change the URI's meaning
    // ('?', '#', '%', spaces...) percent-encoded.
    std::string SwitchRemoteFileName(const std::string& fileName) override;
    std::vector<std::string> CompareVersion(const std::string& newVersionPath) override;
    // The local file of a list entry is a plain file with the listed size and MD5.
    bool LocalFileMatches(const MD5FileInfo& info);
    const MD5FileInfo* ExpectedFile(const std::string& fileName) override {
        return _remoteList.Find(fileName);
    }

private:
    // Raises ArgumentException for a name that is not a plain relative file
    // path, collides with the updater's own files or names a file twice.
    void CheckListNames(const MD5FileDictionary& list);
    // Names of the remote list that are new, whose MD5 differs, or whose local
    // file does not match the list, in its order.
    std::vector<std::string> _CompareMD5Version(const MD5FileDictionary* local,
                                                const MD5FileDictionary& remote);

    MD5FileDictionary _remoteList;
};

}  // namespace Vorn::Framework
