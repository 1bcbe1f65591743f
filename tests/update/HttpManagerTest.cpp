/*
 * Tests HTTP downloads, resumed downloads and multipart uploads against a local server that can be
 * told to misbehave for a file. Asynchronous downloads report to a FileWriter, which may be called
 * on a pool thread or, through the MainThread adapter, when the test pumps AsyncManager. Blocking
 * downloads and uploads are checked by their answer, their error and the requests the server
 * recorded. Memory limits are tested for each kind of body kept in memory, and the multipart
 * layout is compared byte for byte without a server.
 */
#include "update/HttpManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "UpdateTestSupport.h"
#include "core/AsyncManager.h"

using namespace Vorn::Framework;
using namespace UpdateTest;
namespace fs = std::filesystem;

namespace {

// Writes the body into the partial file it is handed and remembers how it ended.
class FileWriter : public HttpManager::DownloadCallback {
public:
    void OnPrepare(std::int64_t length, const HttpManager::FileStream& stream,
                   const std::any&) override {
        // These callbacks may run on a pool thread while the test thread polls Ended, so the
        // shared fields are touched under the lock.
        std::lock_guard lock(mutex);
        preparedLength = length;
        file = stream;
    }
    void OnProcess(std::vector<std::uint8_t> buffer, const std::any&) override {
        std::lock_guard lock(mutex);
        // The stream can be null, when the download was begun without a file; the bytes are then
        // only counted.
        if (file)
            file->write(reinterpret_cast<const char*>(buffer.data()),
                        static_cast<std::streamsize>(buffer.size()));
        received += buffer.size();
    }
    void OnComplate(const std::any& param) override {
        std::lock_guard lock(mutex);
        if (file) {
            // The position has to be read before the close, since tellp on a closed file stream
            // gives -1.
            endPosition = static_cast<std::int64_t>(file->tellp());
            file->close();
        }
        endedOn = std::this_thread::get_id();
        // The parameter comes back as an int and doubles as the completion mark. Ended looks for a
        // value other than 0, so a test has to pass a non-zero int to BeginDownload; another type
        // would make any_cast throw.
        completed = std::any_cast<int>(param);
    }
    void OnError(const std::any&, std::exception_ptr) override {
        std::lock_guard lock(mutex);
        endedOn = std::this_thread::get_id();
        failed = true;
    }
    bool Ended() {
        std::lock_guard lock(mutex);
        return completed != 0 || failed;
    }

    std::mutex mutex;
    HttpManager::FileStream file;
    // Stays at -2 until OnPrepare has been called.
    std::int64_t preparedLength = -2;
    std::size_t received = 0;
    std::int64_t endPosition = -1;
    std::thread::id endedOn;
    int completed = 0;
    bool failed = false;
};

class HttpManagerTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        content.resize(5000);
        // The pattern repeats after 23 bytes, so data written at a wrong offset shows. Byte 1000
        // is 'A' + 1000 % 23 = 'A' + 11 = 'L', while a body wrongly appended there from its
        // beginning would put 'A' in that place.
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>('A' + i % 23);
        WriteFile(Path("www/data.bin"), content);
        http = std::make_unique<TestHttpServer>(Path("www"));
    }
    void TearDown() override {
        TransferTest::TearDown();
        http->Stop();
    }
    // Pumps the main-thread queue until the callback has ended.
    bool PumpUntilEnded(FileWriter& writer) {
        return FramesUntil([&] {
            // Callbacks wrapped by MainThread wait in a queue until Update runs them. Polling
            // without this call would never see the download end.
            Vorn::AsyncManager::Instance().Update();
            return writer.Ended();
        });
    }

    std::string content;
    std::unique_ptr<TestHttpServer> http;
};

TEST_F(HttpManagerTest, ResumingAPartialFileAsksForTheRestAndEndsAtItsEnd) {
    struct Row {
        const char* name;
        bool ignoreRange;
    };
    for (const Row& row : {Row{"range honoured", false}, Row{"range ignored", true}}) {
        SCOPED_TRACE(row.name);
        http->ClearFaults();
        if (row.ignoreRange)
            http->SetFault("data.bin", {.ignoreRange = true});
        WriteFile(Path("partial.bin"), content.substr(0, 1000));
        // Opening for both reading and writing, without trunc, keeps the 1000 bytes already there.
        // The stream stands at 0, so the offset to resume from has to come from the length of the
        // file and not from the stream's position.
        auto stream = std::make_shared<std::fstream>(
            Path("partial.bin"), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_EQ(stream->tellp(), 0);  // positioned at its start
        auto writer = std::make_shared<FileWriter>();
        // Remembers where this row's request will be in the server's record, since requests of an
        // earlier row may come before it.
        std::size_t before = http->Requests().size();
        HttpManager::Instance().BeginDownload(http->Url("data.bin"),
                                              HttpManager::MainThread(writer), stream, 7);
        ASSERT_TRUE(PumpUntilEnded(*writer));
        EXPECT_EQ(writer->completed, 7);
        EXPECT_EQ(writer->endedOn, std::this_thread::get_id());
        EXPECT_EQ(http->Requests()[before].headers["range"], "bytes=1000-");
        // With the range honoured the server sends the missing 5000 - 1000 = 4000 bytes. With it
        // ignored the whole 5000 arrive and have to replace the first 1000 instead of following
        // them, so the file ends at 5000 and not at 6000 in both rows.
        EXPECT_EQ(writer->preparedLength, row.ignoreRange ? 5000 : 4000);
        EXPECT_EQ(writer->endPosition, 5000);
        EXPECT_EQ(ReadFile(Path("partial.bin")), content);
    }
}

TEST_F(HttpManagerTest, FailedAsyncDownloadReportsOnError) {
    auto writer = std::make_shared<FileWriter>();
    // The writer is passed without the MainThread adapter, so its callbacks need no pumping and
    // waiting for Ended is enough.
    HttpManager::Instance().BeginDownload(http->Url("missing.bin"), writer, 1);
    ASSERT_TRUE(FramesUntil([&] { return writer->Ended(); }));
    EXPECT_TRUE(writer->failed);
    EXPECT_NE(writer->endedOn, std::this_thread::get_id());  // a pool thread, without the adapter
}

TEST_F(HttpManagerTest, BlockingDownloadAnswersFalseWhenTheBodyIsShort) {
    struct Row {
        const char* name;
        Fault fault;
        bool toFile;
        bool answer;
        const char* error;
    };
    // The error column is a piece of the expected message, and nullptr means that no error may be
    // set. With announceExtra = 200 the server announces 5200 bytes but delivers 5000, which has
    // to fail although the transfer itself ends normally.
    std::vector<Row> rows = {
        {"whole into memory", {}, false, true, nullptr},
        {"whole into a file", {}, true, true, nullptr},
        {"fewer bytes than announced", {.announceExtra = 200}, false, false, "not complete"},
        {"fewer bytes into a file", {.announceExtra = 200}, true, false, "not complete"},
        {"connection dropped", {.dropAfter = 100}, false, false, "not complete"},
        {"server error", {.status = 500}, false, false, "(500)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        http->ClearFaults();
        http->SetFault("data.bin", row.fault);
        std::exception_ptr error;
        // The buffer starts with three stray bytes. A download that appended instead of replacing
        // them would fail the comparison with the content.
        std::vector<std::uint8_t> bytes{1, 2, 3};
        HttpManager::FileStream file;
        if (row.toFile)
            file = std::make_shared<std::fstream>(
                Path("got.bin"), std::ios::out | std::ios::binary | std::ios::trunc);
        bool answer = HttpManager::Instance().Download(http->Url("data.bin"), error, bytes, file);
        EXPECT_EQ(answer, row.answer);
        if (file) {
            // Download closes the stream it was given, whether it succeeded or failed. The file
            // read further down relies on that, as buffered bytes are on disk only after the
            // close.
            EXPECT_FALSE(file->is_open());
        }
        if (row.error) {
            ASSERT_TRUE(error);
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()).find(row.error), std::string::npos) << e.what();
            }
        } else {
            EXPECT_FALSE(error);
            std::string got =
                row.toFile ? ReadFile(Path("got.bin")) : std::string(bytes.begin(), bytes.end());
            EXPECT_EQ(got, content);
        }
    }
}

TEST_F(HttpManagerTest, UploadSendsTheFieldsInOrderAndReadsTheAnswer) {
    struct Row {
        const char* name;
        HttpManager::ParamList extra;
        int status;
        bool gzip;
        std::string answer;
    };
    std::vector<Row> rows = {
        {"no extra pairs", {}, 200, false, "stored"},
        {"extra pairs first", {{"user", "42"}, {"kind", "log"}}, 200, false, "stored"},
        {"gzip answer", {}, 200, true, "stored"},
        {"other success status", {}, 201, false, "stored"},
        {"error status", {}, 500, false, ""},
    };
    // The zero byte and the line break check that the file is sent as raw bytes: handling it as a
    // C string would cut it after 'd'.
    std::vector<std::uint8_t> data = {'d', 0, 'a', '\r', '\n', 't', 'a'};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        http->SetPostAnswer(row.status, "stored", row.gzip);
        std::size_t before = http->Requests().size();
        std::string answer =
            HttpManager::Instance().UploadFile(http->Url("upload"), "save.dat", data, &row.extra);
        // Status 201 is accepted like 200. An error status gives an empty string, not the body the
        // server sent with it.
        EXPECT_EQ(answer, row.answer);
        auto record = http->Requests().at(before);
        EXPECT_EQ(record.method, "POST");
        std::string type = record.headers["content-type"];
        std::string prefix = "multipart/form-data; charset=utf-8; boundary=";
        ASSERT_TRUE(type.starts_with(prefix)) << type;
        std::string boundary = type.substr(prefix.size());
        // The boundary is ten dashes followed by 32 more characters.
        EXPECT_EQ(boundary.size(), 42u);
        EXPECT_TRUE(boundary.starts_with("----------"));
        // UploadFile picks the boundary itself, so the expected body is rebuilt with the one taken
        // from the request header.
        auto body = HttpManager::BuildMultipartBody(boundary, &row.extra, "save.dat", data);
        EXPECT_EQ(record.body, std::string(body.begin(), body.end()));
        EXPECT_EQ(record.headers["content-length"], std::to_string(body.size()));
        // The field names in the order they were sent.
        std::vector<std::string> names;
        const std::string marker = "form-data; name=\"";
        // Each match of the marker is followed by a field name that runs up to the next quote. The
        // file part's filename attribute is not picked up, because it does not directly follow
        // "form-data; ".
        for (std::size_t at = 0; (at = record.body.find(marker, at)) != std::string::npos;
             at += marker.size()) {
            std::size_t start = at + marker.size();
            names.push_back(record.body.substr(start, record.body.find('"', start) - start));
        }
        std::vector<std::string> expected;
        // Extra pairs come first, in the order given, and the four fixed fields follow them.
        for (const auto& pair : row.extra)
            expected.push_back(pair.first);
        for (const char* name : {"file", "filename", "fileformat", "path"})
            expected.push_back(name);
        EXPECT_EQ(names, expected);
    }
}

// Bodies kept in memory stop at maxMemoryBodyBytes: a blocking download, an
// upload's answer, and the answer a small gzip body inflates to.
TEST_F(HttpManagerTest, MemoryBodiesStopAtTheirBound) {
    auto setting = TransferSetting::Get();
    // The bound of 1000 lies below the 5000 bytes of data.bin, so a normal, complete answer is
    // already too large.
    setting.maxMemoryBodyBytes = 1000;
    TransferSetting::Set(setting);
    std::exception_ptr error;
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(HttpManager::Instance().Download(http->Url("data.bin"), error, bytes, nullptr));
    ASSERT_TRUE(error);
    EXPECT_NE(Engine::Debug::Describe(error).find("larger than the 1000 bytes allowed"),
              std::string::npos)
        << Engine::Debug::Describe(error);
    // The capacity shows that no room for the full 5000 bytes was set aside, so the bound takes
    // effect before the memory is spent.
    EXPECT_LT(bytes.capacity(), content.size());

    struct Row {
        const char* name;
        bool gzip;
        const char* logged;
    };
    for (const Row& row : {Row{"plain answer", false, "larger than the 1000 bytes allowed"},
                           Row{"gzip answer", true, "inflates past 1000 bytes"}}) {
        SCOPED_TRACE(row.name);
        log->Clear();
        // A run of 100000 equal characters shrinks under gzip to far less than 1000 bytes. The
        // zipped answer therefore passes the bound as received and is stopped only while it is
        // inflated.
        http->SetPostAnswer(200, std::string(100000, 'x'), row.gzip);
        EXPECT_EQ(
            HttpManager::Instance().UploadFile(http->Url("upload"), "save.dat", {'d'}, nullptr),
            "");
        EXPECT_TRUE(LogContains(row.logged));
    }
}

TEST(HttpManagerBody, MultipartLayoutIsExact) {
    HttpManager::ParamList extra = {{"k", "v"}};
    auto body = HttpManager::BuildMultipartBody("B", &extra, "f.bin", {'x', 'y'});
    // A delimiter is the boundary with two dashes in front, and the last one has two more behind
    // it. The line break before a delimiter belongs to the delimiter, not to the value, which is
    // why the body starts without one. A blank line separates the headers of a part from its
    // content, and the file name appears twice: as an attribute of the file part and as a field of
    // its own.
    EXPECT_EQ(std::string(body.begin(), body.end()),
              "--B\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv"
              "\r\n--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f.bin\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\nxy"
              "\r\n--B\r\nContent-Disposition: form-data; name=\"filename\"\r\n\r\nf.bin"
              "\r\n--B\r\nContent-Disposition: form-data; name=\"fileformat\"\r\n\r\nbytes"
              "\r\n--B\r\nContent-Disposition: form-data; name=\"path\"\r\n\r\nconfig"
              "\r\n--B--\r\n");
}

}  // namespace
