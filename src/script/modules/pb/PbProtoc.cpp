/*
 * Compiles .proto text for scripts and either returns it as a serialized FileDescriptorSet or
 * loads it into pb's current state. A compile or load call makes a `Source` from its arguments,
 * then a `Compilation`, which seeds a descriptor database with the files already known, parses the
 * text and its imports into it recursively, and has a DescriptorPool resolve the type names. The
 * compiler is a Lua table at stack index 1 whose `paths`, `files` and `include_imports` carry
 * state between calls. Compiled files go back into `files`, where later calls find them as
 * imports.
 */
#include "script/modules/pb/PbProtoc.h"

#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "script/modules/pb/PbError.h"
#include "script/modules/pb/PbIo.h"
#include "script/modules/pb/PbState.h"

namespace Vorn::Framework::Lua::Pb {

namespace pb = google::protobuf;

namespace {

const char* const COMPILER_TYPE = "protoc.Compiler";

struct ParseErrors : pb::io::ErrorCollector {
    std::string text;
    void AddError(int line, pb::io::ColumnNumber column, const std::string& message) override {
        if (text.empty())
            text = std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message;
    }
};

// Keeps the first error the pool reports while it builds a file; an empty `element` is left out of
// the text.
struct BuildErrors : pb::DescriptorPool::ErrorCollector {
    std::string text;
    void AddError(const std::string& filename, const std::string& element, const pb::Message*,
                  ErrorLocation, const std::string& message) override {
        if (text.empty())
            text = filename + ": " + (element.empty() ? "" : element + ": ") + message;
    }
};

// Text given without a name is named after its content, so two different
// texts never meet under one name in pb's schema.
std::string NameOf(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ULL;
    char name[40];
    // Prefix, 16 hex digits and suffix take 7 + 16 + 6 characters, 30 bytes with the closing zero,
    // so the name is never cut.
    std::snprintf(name, sizeof name, "protoc_%016llx.proto", static_cast<unsigned long long>(hash));
    return name;
}

// One compile call of the file `top`: the files every import may resolve to,
// and the files compiled on the way. An older file of the same name is left
// out, so the new text is the one compiled (pb's state then refuses it when
// it differs from the one it has).
class Compilation {
public:
    Compilation(lua_State* L, int compiler, const std::string& top) : _L(L), _compiler(compiler) {
        // Must come before the `Add` calls below: with `top` already known, they skip an older
        // file of that name.
        _known.insert(top);
        _schema = CurrentState(L).Schema();
        // The schema's files go in before the compiler's own, so where both have a name the
        // schema's version is used.
        for (const auto& name : _schema->fileNames) {
            pb::FileDescriptorProto file;
            _schema->database.FindFileByName(name, &file);
            Add(file);
        }
        lua_getfield(L, compiler, "files");
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                std::size_t size = 0;
                const char* bytes = lua_tolstring(L, -1, &size);
                pb::FileDescriptorProto file;
                // An entry that is no string or does not parse is passed over, as if the file had
                // not been compiled before.
                if (bytes && file.ParseFromArray(bytes, static_cast<int>(size)))
                    Add(file);
                // Pops the value but leaves the key, which lua_next needs to find the next entry.
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }

    // Compiles `text` as file `name`; returns the file and every file it
    // imports (directly or not), imports first, with type names resolved.
    std::vector<pb::FileDescriptorProto> Compile(std::string_view text, const std::string& name) {
        BuildFile(text, name);
        BuildErrors errors;
        // Parsing leaves type names as they were written; the pool takes the files from the
        // database and links them, which is where an undefined type shows up.
        pb::DescriptorPool pool(&_database, &errors);
        const pb::FileDescriptor* file = pool.FindFileByName(name);
        if (!file)
            throw PbError("protoc: " +
                          (errors.text.empty() ? "cannot build " + name : errors.text));
        std::vector<const pb::FileDescriptor*> order;
        Collect(file, order);
        std::vector<pb::FileDescriptorProto> files(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i]->CopyTo(&files[i]);
        // The compiled file itself is last, because `Collect` appends a file after its imports.
        Remember(files.back());
        return files;
    }

    // Asks about pb's schema alone; `_known` would not do, as it also holds the compiler's files
    // and those built during this call.
    bool Loaded(const std::string& name) const {
        return std::find(_schema->fileNames.begin(), _schema->fileNames.end(), name) !=
               _schema->fileNames.end();
    }

private:
    // The first file added under a name wins; later ones are dropped.
    void Add(const pb::FileDescriptorProto& file) {
        if (_known.insert(file.name()).second)
            _database.Add(file);
    }

    // Parses `text` into the database after the files it imports.
    void BuildFile(std::string_view text, const std::string& name) {
        // `_building` is the chain of files being parsed now. An import enters `_known` only after
        // its own imports, so with b importing c and c importing b, the second b gets here and is
        // found in the chain.
        if (std::find(_building.begin(), _building.end(), name) != _building.end())
            throw PbError("protoc: import cycle through " + name);
        // Checked before the push, so the top file and MAX_NESTING levels of imports below it
        // pass. This bounds the recursion between `BuildFile` and `Import`.
        if (_building.size() > static_cast<std::size_t>(MAX_NESTING))
            throw PbError("protoc: imports nest deeper than " + std::to_string(MAX_NESTING));
        // ArrayInputStream takes its size as an int, so a longer text would not survive the cast.
        if (text.size() > static_cast<std::size_t>(INT_MAX))
            throw PbError("protoc: " + name + " is larger than 2 GiB");
        _building.push_back(name);
        pb::io::ArrayInputStream input(text.data(), static_cast<int>(text.size()));
        ParseErrors errors;
        pb::io::Tokenizer tokenizer(&input, &errors);
        pb::compiler::Parser parser;
        parser.RecordErrorsTo(&errors);
        pb::FileDescriptorProto file;
        file.set_name(name);
        // The tokenizer reports to the collector on its own, so a true result from Parse is not
        // enough.
        if (!parser.Parse(&tokenizer, &file) || !errors.text.empty())
            throw PbError("protoc: " + name + ":" + errors.text);
        file.set_name(name);
        for (const std::string& import : file.dependency())
            Import(import);
        _database.Add(file);
        _known.insert(name);
        _building.pop_back();
    }

    void Import(const std::string& name) {
        if (_known.count(name))
            return;
        // Files compiled into the program itself need no reading from disk and are already
        // resolved.
        if (const pb::FileDescriptor* own =
                pb::DescriptorPool::generated_pool()->FindFileByName(name)) {
            pb::FileDescriptorProto file;
            own->CopyTo(&file);
            Add(file);
            return;
        }
        std::string text;
        if (!ReadImport(name, text))
            throw PbError("protoc: cannot find import '" + name + "'");
        BuildFile(text, name);
        BuildErrors errors;
        // `BuildFile` has only parsed the import. Building it here checks it on its own and gives
        // the resolved form, so that `Remember` stores the same kind of file as `Compile` does.
        pb::DescriptorPool pool(&_database, &errors);
        const pb::FileDescriptor* file = pool.FindFileByName(name);
        if (!file)
            throw PbError("protoc: " +
                          (errors.text.empty() ? "cannot build " + name : errors.text));
        pb::FileDescriptorProto resolved;
        file->CopyTo(&resolved);
        Remember(resolved);
    }

    // Reads an import from the compiler's search paths, or as named when it has none.
    bool ReadImport(const std::string& name, std::string& text) {
        lua_State* L = _L;
        lua_getfield(L, _compiler, "paths");
        std::vector<std::string> paths;
        if (lua_istable(L, -1)) {
            for (int i = 1;; ++i) {
                lua_rawgeti(L, -1, i);
                // The list ends at the first entry that is not a string, so a hole hides the
                // folders after it.
                if (!lua_isstring(L, -1)) {
                    lua_pop(L, 1);
                    break;
                }
                paths.push_back(lua_tostring(L, -1));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        // The bare name is tried only when there are no folders, unlike in `FileSource`, which
        // tries it first in any case.
        if (paths.empty())
            return ReadWholeFile(name, text);
        for (const std::string& path : paths) {
            if (ReadWholeFile(path + "/" + name, text))
                return true;
        }
        return false;
    }

    // Keeps a compiled file in the compiler's `files`, for later imports.
    void Remember(const pb::FileDescriptorProto& file) {
        lua_State* L = _L;
        lua_getfield(L, _compiler, "files");
        // A script can overwrite `files`, so a fresh table is put in place if it is no longer one.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            // lua_setfield pops the copy; the original stays on the stack for the store below.
            lua_pushvalue(L, -1);
            lua_setfield(L, _compiler, "files");
        }
        std::string bytes = file.SerializeAsString();
        lua_pushlstring(L, bytes.data(), bytes.size());
        // Keyed by file name, so compiling a name again replaces its earlier bytes.
        lua_setfield(L, -2, file.name().c_str());
        lua_pop(L, 1);
    }

    // Depth first, each file once. If a imports b and c, and both import d, the order is d, b, c,
    // a.
    static void Collect(const pb::FileDescriptor* file,
                        std::vector<const pb::FileDescriptor*>& order) {
        if (std::find(order.begin(), order.end(), file) != order.end())
            return;
        for (int i = 0; i < file->dependency_count(); ++i)
            Collect(file->dependency(i), order);
        order.push_back(file);
    }

    lua_State* _L;
    // Stack index of the compiler table. It must be absolute, since it is used while other values
    // lie on the stack.
    int _compiler;
    std::shared_ptr<PbSchema> _schema;
    pb::SimpleDescriptorDatabase _database;
    // Names of the files in `_database`, plus the top file's from the start.
    std::set<std::string> _known;
    std::vector<std::string> _building;
};

// `who` must begin with "protoc.", whose 7 characters are skipped to turn "protoc.load" into
// "protoc:load(...)". luaL_error does not return, so callers run this before they create C++
// objects.
void CheckCompiler(lua_State* L, const char* who) {
    if (!lua_istable(L, 1))
        luaL_error(L, "%s: call it as a method (protoc:%s(...))", who, who + 7);
}

// The text and name of a compile call: (self, text[, name]) or, from a file,
// (self, path) read along the search paths.
struct Source {
    std::string text;
    std::string name;
};

Source TextSource(lua_State* L, const char* who) {
    // Compares the type itself because lua_isstring would also accept a number.
    if (lua_type(L, 2) != LUA_TSTRING)
        throw PbError(std::string(who) + ": .proto text expected");
    std::size_t size = 0;
    const char* text = lua_tolstring(L, 2, &size);
    Source source{std::string(text, size), {}};
    // A third argument that is not a string counts as no name.
    source.name = lua_type(L, 3) == LUA_TSTRING ? lua_tostring(L, 3) : NameOf(source.text);
    return source;
}

Source FileSource(lua_State* L, const char* who) {
    if (lua_type(L, 2) != LUA_TSTRING)
        throw PbError(std::string(who) + ": path expected");
    Source source{{}, lua_tostring(L, 2)};
    lua_getfield(L, 1, "paths");
    // With folders x and y, "a.proto" is looked for as "a.proto", "x/a.proto" and "y/a.proto", in
    // that order. The file keeps the name the script gave, whichever candidate is read.
    std::vector<std::string> candidates{source.name};
    if (lua_istable(L, -1)) {
        // On leaving the loop the value that ended it is still on the stack, hence the extra pop
        // after it.
        for (int i = 1; lua_rawgeti(L, -1, i), lua_isstring(L, -1); ++i) {
            candidates.push_back(std::string(lua_tostring(L, -1)) + "/" + source.name);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    for (const std::string& candidate : candidates) {
        if (ReadWholeFile(candidate, source.text))
            return source;
    }
    throw PbError(std::string(who) + ": cannot read " + source.name);
}

// Serialized FileDescriptorSet of the file, with its imports when the
// compiler's include_imports is set.
int PushCompiled(lua_State* L, const Source& source) {
    lua_getfield(L, 1, "include_imports");
    bool imports = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    std::vector<pb::FileDescriptorProto> files =
        Compilation(L, 1, source.name).Compile(source.text, source.name);
    pb::FileDescriptorSet set;
    // The requested file is last, so starting at size - 1 yields it alone.
    for (std::size_t i = imports ? 0 : files.size() - 1; i < files.size(); ++i)
        *set.add_file() = files[i];
    std::string bytes = set.SerializeAsString();
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

// Loads the file and the imports pb lacks into pb's current state.
int LoadCompiled(lua_State* L, const Source& source) {
    Compilation compilation(L, 1, source.name);
    std::vector<pb::FileDescriptorProto> files = compilation.Compile(source.text, source.name);
    pb::FileDescriptorSet set;
    for (const auto& file : files) {
        // The requested file goes in even if pb has one of that name, so that `Load` gets to
        // compare the two; imports pb already has are left out.
        if (&file == &files.back() || !compilation.Loaded(file.name()))
            *set.add_file() = file;
    }
    // By now `Compile` has stored the file in the compiler's `files`, and it stays there even if
    // `Load` reports an error.
    std::string error = CurrentState(L).Load(set);
    if (!error.empty())
        throw PbError("protoc: " + error);
    lua_pushboolean(L, 1);
    return 1;
}

// protoc:compile(text[, name]) -> bytes of a FileDescriptorSet
int Compile(lua_State* L) {
    CheckCompiler(L, "protoc.compile");
    return Guard(L, [&] { return PushCompiled(L, TextSource(L, "protoc.compile")); });
}

// protoc:compilefile(path) -> bytes of a FileDescriptorSet
int CompileFile(lua_State* L) {
    CheckCompiler(L, "protoc.compilefile");
    return Guard(L, [&] { return PushCompiled(L, FileSource(L, "protoc.compilefile")); });
}

// protoc:load(text[, name]) -> true: compiles into pb's current state
int LoadText(lua_State* L) {
    CheckCompiler(L, "protoc.load");
    return Guard(L, [&] { return LoadCompiled(L, TextSource(L, "protoc.load")); });
}

// protoc:loadfile(path) -> true
int LoadFile(lua_State* L) {
    CheckCompiler(L, "protoc.loadfile");
    return Guard(L, [&] { return LoadCompiled(L, FileSource(L, "protoc.loadfile")); });
}

// protoc:addpath(folder): a folder to search for imports and files
int AddPath(lua_State* L) {
    CheckCompiler(L, "protoc.addpath");
    luaL_checkstring(L, 2);
    lua_getfield(L, 1, "paths");
    lua_pushvalue(L, 2);
    // Appends, so folders are searched in the order they were added. The first one also ends the
    // lookup of imports by bare name in `ReadImport`.
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    return 0;
}

// Declared ahead because `New` calls it, `METHODS` lists `New`, and its body uses `METHODS`.
void PushCompiler(lua_State* L);

// protoc.new() -> a compiler with no search paths and no files of its own
int New(lua_State* L) {
    PushCompiler(L);
    return 1;
}

const luaL_Reg METHODS[] = {
    {"new", New},           {"compile", Compile}, {"compilefile", CompileFile}, {"load", LoadText},
    {"loadfile", LoadFile}, {"addpath", AddPath}, {nullptr, nullptr},
};

// Each compiler gets tables of its own, so paths and compiled files are not shared, while the
// metatable with the methods is.
void PushCompiler(lua_State* L) {
    lua_newtable(L);
    lua_newtable(L);
    lua_setfield(L, -2, "paths");
    lua_newtable(L);
    lua_setfield(L, -2, "files");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "include_imports");
    // Leaves the metatable on the stack either way, but returns nonzero only when it creates it,
    // so the methods are registered once per Lua state.
    if (luaL_newmetatable(L, COMPILER_TYPE)) {
        lua_newtable(L);
        luaL_register(L, nullptr, METHODS);
        lua_setfield(L, -2, "__index");
    }
    lua_setmetatable(L, -2);
}

}  // namespace

int OpenProtoc(lua_State* L) {
    PushCompiler(L);
    return 1;
}

}  // namespace Vorn::Framework::Lua::Pb
