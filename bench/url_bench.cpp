// URL parse + serialise throughput over a mixed corpus: the inputs of the conformance data that
// parse (read at start from KELUNA_CONFORMANCE_DIR, with a built-in list when it is absent) and
// the portal, identity-service and sign-in callback URLs the shell handles.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "url/url.hpp"

namespace {

using keluna::url::Url;

struct Input {
    std::string text;
    std::optional<Url> base;
};

constexpr const char* kPortal = "https://keluna.solvanta.com/";

// URLs of the kind the shell parses all day.
const std::vector<std::pair<const char*, const char*>> kShellUrls = {
    {"https://keluna.solvanta.com/bookings/42?from=2026-01-02#summary", nullptr},
    {"https://keluna.solvanta.com/", nullptr},
    {"https://keluna.solvanta.com/app/settings/profile", nullptr},
    {"https://KELUNA.solvanta.com:443/bookings/../calendar/2026/01?view=week", nullptr},
    {"/bookings/43?from=2026-02-01&to=2026-02-28", kPortal},
    {"calendar/2026/03#day-14", kPortal},
    {"https://accounts.google.com/o/oauth2/v2/auth?client_id=1234567890-abcdefghij."
     "apps.googleusercontent.com&redirect_uri=com.solvanta.keluna%3A%2Fauth%2Fcallback"
     "&response_type=code&scope=openid%20email%20profile&state=af0ifjsldkj"
     "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256",
     nullptr},
    {"https://appleid.apple.com/auth/authorize?client_id=com.solvanta.keluna.desktop"
     "&redirect_uri=https%3A%2F%2Fkeluna.solvanta.com%2Fauth%2Fv1%2Fcallback&response_type=code"
     "&response_mode=form_post&scope=name%20email&state=0d5f1c",
     nullptr},
    {"https://portal/auth/v1/authorize?provider=google&redirect_to=com.solvanta.keluna%3A%2F%2F"
     "auth%2Fcallback",
     nullptr},
    {"https://keluna.solvanta.com/auth/v1/authorize?provider=apple&redirect_to="
     "com.solvanta.keluna://auth/callback",
     nullptr},
    {"com.solvanta.keluna://auth/callback?code=4%2F0AeaYSHBxq9kLm_ZtR2&scope=email%20profile"
     "#state=af0ifjsldkj",
     nullptr},
    {"com.solvanta.keluna:auth/callback?code=c0d3&state=xyz", nullptr},
    {"com.solvanta.keluna:///callback#access_token=eyJhbGciOiJIUzI1NiJ9.e30.sig&expires_in=3600",
     nullptr},
    {"mailto:support@solvanta.com?subject=KELUNA%20desktop", nullptr},
    {"https://[2001:db8::1]:8443/status", nullptr},
    {"http://192.168.0.1/router", nullptr},
};

// Used when the conformance data is not there: a spread of the parser's paths.
const std::vector<std::pair<const char*, const char*>> kFallbackUrls = {
    {"http://example\t.\norg", "http://example.org/foo/bar"},
    {"http://user:pass@foo:21/bar;par?b#c", "http://example.org/foo/bar"},
    {"https://test:@test", nullptr},
    {"http://f:00000000000000/c", "http://example.org/foo/bar"},
    {"http://[1:0::]", "http://example.net/"},
    {"http://0x7f.0.0.0x7f/", nullptr},
    {"http://www.foo。bar.com", "http://other.com/"},
    {"https://faß.ExAmPlE/", nullptr},
    {"file:///C|/demo", nullptr},
    {"..", "file:///C:/demo"},
    {"\\\\server\\file", "file:///tmp/mock/path"},
    {"/a/b/c/./../../g", "http://a/b/c/d;p?q"},
    {"g;x?y#s", "http://a/b/c/d;p?q"},
    {"non-special://host/a/../b", nullptr},
    {"web+demo:/.//not-a-host/", nullptr},
    {"sc:\\../", nullptr},
    {"http://example.com/foo/%2e%2", nullptr},
    {"http://example.com/\xF0\x9F\x92\xA9", nullptr},
    {"http://example.com/?q=\xE2\x80\xBD&'x'", nullptr},
    {"#fragment", "http://example.org/foo/bar"},
};

std::vector<Input> make_inputs(const std::vector<std::pair<const char*, const char*>>& list) {
    std::vector<Input> inputs;
    for (const auto& [text, base] : list) {
        Input input{text, std::nullopt};
        if (base != nullptr)
            input.base = keluna::url::parse(base);
        inputs.push_back(std::move(input));
    }
    return inputs;
}

// The inputs of urltestdata.json that parse, with their bases; empty when it cannot be read.
std::vector<Input> conformance_inputs() {
    std::vector<Input> inputs;
    std::ifstream file(std::string(KELUNA_CONFORMANCE_DIR) + "/urltestdata.json");
    if (!file)
        return inputs;
    const auto data = nlohmann::json::parse(file, nullptr, false);
    if (!data.is_array())
        return inputs;
    for (const auto& entry : data) {
        if (!entry.is_object() || !entry.contains("input"))
            continue;
        Input input{entry["input"].get<std::string>(), std::nullopt};
        if (entry.contains("base") && entry["base"].is_string()) {
            input.base = keluna::url::parse(entry["base"].get<std::string>());
            if (!input.base)
                continue;
        }
        if (!keluna::url::parse(input.text, input.base ? &*input.base : nullptr))
            continue;
        inputs.push_back(std::move(input));
    }
    return inputs;
}

const std::vector<Input>& shell_corpus() {
    static const std::vector<Input> corpus = make_inputs(kShellUrls);
    return corpus;
}

const std::vector<Input>& conformance_corpus() {
    static const std::vector<Input> corpus = [] {
        auto inputs = conformance_inputs();
        return inputs.empty() ? make_inputs(kFallbackUrls) : inputs;
    }();
    return corpus;
}

const std::vector<Input>& mixed_corpus() {
    static const std::vector<Input> corpus = [] {
        std::vector<Input> all = conformance_corpus();
        all.insert(all.end(), shell_corpus().begin(), shell_corpus().end());
        return all;
    }();
    return corpus;
}

void run(benchmark::State& state, const std::vector<Input>& corpus) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const Input& input : corpus) {
            auto url = keluna::url::parse(input.text, input.base ? &*input.base : nullptr);
            if (url)
                bytes += url->href().size();  // the serialisation is the buffer itself
            benchmark::DoNotOptimize(url);
        }
    }
    benchmark::DoNotOptimize(bytes);
    const auto per_iteration = static_cast<double>(corpus.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
    state.counters["urls"] = per_iteration;
    state.counters["time_per_url"] = benchmark::Counter(
        per_iteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UrlParseSerialize_Mixed(benchmark::State& state) {
    run(state, mixed_corpus());
}
void BM_UrlParseSerialize_Shell(benchmark::State& state) {
    run(state, shell_corpus());
}
void BM_UrlParseSerialize_Conformance(benchmark::State& state) {
    run(state, conformance_corpus());
}

BENCHMARK(BM_UrlParseSerialize_Mixed);
BENCHMARK(BM_UrlParseSerialize_Shell);
BENCHMARK(BM_UrlParseSerialize_Conformance);

}  // namespace

namespace {

// A host of many short non-ASCII labels: "http://" then "é." repeated to state.range(0) bytes.
// Refused (the name is longer than any resolver takes) after one linear pass; the figure to
// watch is the time per byte, which must not grow with the length.
void BM_UrlParse_PathologicalHost(benchmark::State& state) {
    std::string input = "http://";
    while (input.size() + 3 <= static_cast<std::size_t>(state.range(0)))
        input += "\xC3\xA9.";
    for (auto _ : state) {
        auto url = keluna::url::parse(input);
        benchmark::DoNotOptimize(url);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
    state.SetComplexityN(static_cast<benchmark::IterationCount>(input.size()));
}

BENCHMARK(BM_UrlParse_PathologicalHost)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
