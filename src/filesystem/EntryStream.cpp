/*
 * Adapts an archive entry reader to the forward-only, read-only stream interface, counting the
 * bytes handed out as the position.
 */
#include "filesystem/EntryStream.h"

#include "base/Exceptions.h"

namespace Vorn::Core::FileSystem {

// The entry is taken through _reader because the parameter has been moved from by then; this
// relies on _reader being declared before _entry.
EntryStream::EntryStream(std::unique_ptr<Engine::ContentArchive::EntryReader> reader)
    : _reader(std::move(reader)), _entry(_reader->entry()) {}

std::size_t EntryStream::Read(std::span<std::uint8_t> buffer) {
    if (!_reader)
        throw InvalidOperationException("Cannot access a closed stream.");
    std::size_t got = _reader->Read(buffer);
    _position += static_cast<std::int64_t>(got);
    return got;
}

void EntryStream::Write(std::span<const std::uint8_t>) {
    throw InvalidOperationException("Stream does not support writing.");
}

std::int64_t EntryStream::Seek(std::int64_t, SeekOrigin) {
    throw InvalidOperationException("Stream does not support seeking.");
}

void EntryStream::Close() {
    _reader.reset();
}

}  // namespace Vorn::Core::FileSystem
