// Decoding and encoding a mid-sized record (a batch of 10 troops, each with
// strings, a list of numbers and a list of 3 structs) through our records, over
// the direct memory path and over libthrift's TProtocol, against the classes
// thrift --gen cpp makes from the same IDL over TBinaryProtocol/TMemoryBuffer.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "RatioReporter.h"
#include "TroopBatch.h"
#include "game_types.h"
#include "protocol/GameMessages.h"
#include "protocol/RecordCodec.h"

namespace {

using namespace GameNetwork::Message;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

const std::string& Encoded() {
    static const std::string bytes = RecordCodec::Encode(VornBench::MakeTroopBatch());
    return bytes;
}

void BM_OurDecode(benchmark::State& state) {
    const std::string& bytes = Encoded();
    for (auto _ : state) {
        SCTroopBatchDataMsg batch;
        RecordCodec::Decode(bytes, batch);
        benchmark::DoNotOptimize(batch);
    }
}

void BM_OurDecodeThroughTProtocol(benchmark::State& state) {
    const std::string& bytes = Encoded();
    for (auto _ : state) {
        SCTroopBatchDataMsg batch;
        RecordCodec::DecodeWithThrift(bytes, batch);
        benchmark::DoNotOptimize(batch);
    }
}

void BM_ThriftDecode(benchmark::State& state) {
    const std::string& bytes = Encoded();
    auto buffer = std::make_shared<TMemoryBuffer>();
    TBinaryProtocol protocol(buffer);
    for (auto _ : state) {
        buffer->resetBuffer(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
                            static_cast<uint32_t>(bytes.size()));
        ThriftReference::SCTroopBatchDataMsg batch;
        batch.read(&protocol);
        benchmark::DoNotOptimize(batch);
    }
}

void BM_OurEncode(benchmark::State& state) {
    SCTroopBatchDataMsg batch = VornBench::MakeTroopBatch();
    for (auto _ : state)
        benchmark::DoNotOptimize(RecordCodec::Encode(batch));
}

void BM_ThriftEncode(benchmark::State& state) {
    ThriftReference::SCTroopBatchDataMsg batch;
    {
        auto buffer = std::make_shared<TMemoryBuffer>(
            reinterpret_cast<uint8_t*>(const_cast<char*>(Encoded().data())),
            static_cast<uint32_t>(Encoded().size()));
        TBinaryProtocol protocol(buffer);
        batch.read(&protocol);
    }
    auto buffer = std::make_shared<TMemoryBuffer>();
    TBinaryProtocol protocol(buffer);
    for (auto _ : state) {
        buffer->resetBuffer();
        batch.write(&protocol);
        benchmark::DoNotOptimize(buffer->getBufferAsString());
    }
}

BENCHMARK(BM_OurDecode);
BENCHMARK(BM_OurDecodeThroughTProtocol);
BENCHMARK(BM_ThriftDecode);
BENCHMARK(BM_OurEncode);
BENCHMARK(BM_ThriftEncode);

}  // namespace

int main(int argc, char** argv) {
    // Time ratios: at most 0.25x is at least 4x the records per second, 0.33x at least 3x.
    return VornBench::RunWithRatios(
        argc, argv,
        {{"BM_OurDecode", "BM_ThriftDecode", "at most 0.25x"},
         {"BM_OurDecodeThroughTProtocol", "BM_ThriftDecode", "about 1x"},
         {"BM_OurEncode", "BM_ThriftEncode", "at most 0.33x"}});
}
