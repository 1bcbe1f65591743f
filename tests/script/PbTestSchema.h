#pragma once

#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Vorn::Framework::Lua::Testing {

// libprotobuf's own view of a schema written as .proto text: the files built
// into a pool, a factory of dynamic messages over it, and the serialized
// FileDescriptorSet that pb.load takes. The oracle the pb tests compare with.
class PbTestSchema {
public:
    // Each entry: file name, .proto text; later files may import earlier ones.
    PbTestSchema(std::initializer_list<std::pair<const char*, const char*>> files) {
        namespace pb = google::protobuf;
        for (const auto& [name, text] : files) {
            pb::io::ArrayInputStream input(text, static_cast<int>(std::strlen(text)));
            Errors errors;
            pb::io::Tokenizer tokenizer(&input, &errors);
            pb::compiler::Parser parser;
            parser.RecordErrorsTo(&errors);
            pb::FileDescriptorProto proto;
            EXPECT_TRUE(parser.Parse(&tokenizer, &proto)) << name << ": " << errors.text;
            proto.set_name(name);
            const pb::FileDescriptor* file = pool.BuildFile(proto);
            EXPECT_NE(file, nullptr) << name;
            if (file)
                file->CopyTo(set.add_file());
        }
    }

    std::unique_ptr<google::protobuf::Message> New(const std::string& type) {
        const google::protobuf::Descriptor* descriptor = pool.FindMessageTypeByName(type);
        EXPECT_NE(descriptor, nullptr) << type;
        return std::unique_ptr<google::protobuf::Message>(factory.GetPrototype(descriptor)->New());
    }

    std::string SetBytes() const { return set.SerializeAsString(); }

    google::protobuf::DescriptorPool pool;
    google::protobuf::DynamicMessageFactory factory{&pool};
    google::protobuf::FileDescriptorSet set;

private:
    struct Errors : google::protobuf::io::ErrorCollector {
        std::string text;
        void AddError(int line, int column, const std::string& message) override {
            text += std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message;
        }
    };
};

}  // namespace Vorn::Framework::Lua::Testing
