// The cost of hostile input at the shell's edges, which must grow no faster than the input:
// a bridge message of deep nesting (refused at the 65th level) next to one of the same size
// that is read whole, and deliveries of many links taken as the GTK backend takes them.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "shell/bridge/arguments.hpp"
#include "shell/links/delivery_bounds.hpp"
#include "signin/deep_link.hpp"
#include "url/url.hpp"

namespace {

std::string message_around(const std::string& args) {
    return "d\nhttps://keluna.solvanta.com/\n"
           R"({"paths": ["a"], "x": )" +
           args + "}\npaths.join";
}

// The message's room for its arguments: the longest message taken, less its other fields.
std::size_t room(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0)) - 256;
}

// state.range(0) bytes of "[" and "]": 2 million levels at 4 MB.
void BM_BridgeMessage_DeepNesting(benchmark::State& state) {
    const std::size_t half = room(state) / 2;
    const std::string text = message_around(std::string(half, '[') + std::string(half, ']'));
    for (auto _ : state) {
        auto message = keluna::shell::bridge::parse_message(text);
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(static_cast<benchmark::IterationCount>(text.size()));
}

// The same sizes, read whole: an array of numbers within the nesting limit.
void BM_BridgeMessage_Wide(benchmark::State& state) {
    std::string array = "[";
    while (array.size() + 10 < room(state)) {
        array += "1234567,";
    }
    array += "0]";
    const std::string text = message_around(array);
    for (auto _ : state) {
        auto message = keluna::shell::bridge::parse_message(text);
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(static_cast<benchmark::IterationCount>(text.size()));
}

BENCHMARK(BM_BridgeMessage_DeepNesting)
    ->RangeMultiplier(4)
    ->Range(64 << 10, 4 << 20)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_BridgeMessage_Wide)
    ->RangeMultiplier(4)
    ->Range(64 << 10, 4 << 20)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// One delivery of state.range(0) sign-in callback links, as on_open handles it: bounded, each
// link kept parsed and serialised into the payload, and the payload decided on.
void BM_DeepLinkDelivery(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> delivered;
    for (std::size_t i = 0; i < count; ++i) {
        delivered.push_back("com.solvanta.keluna://auth/callback?code=" + std::to_string(i));
    }
    const auto portal = keluna::url::parse("https://keluna.solvanta.com/");
    for (auto _ : state) {
        const auto taken = keluna::shell::links::take_links(
            delivered.size(), [&delivered](std::size_t i) { return delivered[i]; });
        nlohmann::json links = nlohmann::json::array();
        for (const std::string& link : taken.links) {
            if (const auto parsed = keluna::url::parse(link)) {
                links.push_back(std::string(parsed->href()));
            }
        }
        auto actions = keluna::handle_deep_link_event(*portal, "com.solvanta.keluna", links.dump());
        benchmark::DoNotOptimize(actions);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
    state.SetComplexityN(static_cast<benchmark::IterationCount>(count));
}

BENCHMARK(BM_DeepLinkDelivery)
    ->RangeMultiplier(10)
    ->Range(10, 100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
