#include <gtest/gtest.h>
#include <tcl.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell.h"

namespace {

using Args = std::vector<std::string>;

// Splits line and frees the block; checks the vector's layout on the way: the
// entry after the last argument is null and the texts lie in order, without
// overlap, inside the part of the block after the pointers.
Args split(const char* line) {
    int argc = -1;
    char** argv = nullptr;
    EXPECT_TRUE(tav::SplitCommandLine(line, &argc, &argv));
    Args args;
    if (!argv) return args;
    size_t len = line ? strlen(line) : 0;
    size_t bound = 2;
    for (size_t i = 0; i < len; i++)
        if ((line[i] == ' ' || line[i] == '\t') &&
            (i == 0 || (line[i - 1] != ' ' && line[i - 1] != '\t')))
            bound++;
    EXPECT_GE(argc, 0);
    EXPECT_LT(static_cast<size_t>(argc), bound);
    EXPECT_EQ(argv[argc], nullptr);
    const char* low = reinterpret_cast<const char*>(argv + bound);
    const char* high = low + len + 1;
    for (int i = 0; i < argc; i++) {
        size_t n = strlen(argv[i]);
        EXPECT_TRUE(argv[i] >= low && argv[i] + n < high)
            << "argument " << i << " outside the block";
        low = argv[i] + n + 1;
        args.emplace_back(argv[i]);
    }
    Tcl_Free(reinterpret_cast<char*>(argv));
    return args;
}

TEST(SplitCommandLine, Cases) {
    struct Case {
        const char* line;
        Args args;
    };
    const Case cases[] = {
        {nullptr, {}},
        {"", {}},
        {" \t  ", {}},
        {"prog", {"prog"}},
        {"  prog", {"prog"}},
        {"prog a \"b c\" d", {"prog", "a", "b c", "d"}},
        {"prog \t a  \t b  ", {"prog", "a", "b"}},
        {"prog \"a\tb\"", {"prog", "a\tb"}},
        // quoting inside a word, and doubled quotes inside quoting
        {R"(prog "a b"c)", {"prog", "a bc"}},
        {R"(prog a"b c"d)", {"prog", "ab cd"}},
        {R"(prog "a""b")", {"prog", "a\"b"}},
        {R"(prog "a"""b)", {"prog", "a\"b"}},
        {R"(prog """")", {"prog", "\""}},
        {R"(prog "" x)", {"prog", "", "x"}},
        {R"(prog "")", {"prog", ""}},
        // backslashes
        {R"(prog a\"b)", {"prog", "a\"b"}},
        {R"(prog "a\"b")", {"prog", "a\"b"}},
        {R"(prog a\\"b c")", {"prog", "a\\b c"}},
        {R"(prog a\\\"b)", {"prog", "a\\\"b"}},
        {R"(prog a\\\\"b c")", {"prog", "a\\\\b c"}},
        {R"(prog a\\b)", {"prog", "a\\\\b"}},
        {R"(prog a\b c\)", {"prog", "a\\b", "c\\"}},
        {R"(C:\dir\tav.exe "C:\my dir\\" x)", {"C:\\dir\\tav.exe", "C:\\my dir\\", "x"}},
        // an unterminated quote ends the argument at the end of the line
        {R"(prog "a b)", {"prog", "a b"}},
        {R"(prog a\\")", {"prog", "a\\"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split(c.line), c.args) << "line: " << (c.line ? c.line : "(null)");
}

// Quotes one argument so that the Windows rules give it back unchanged.
std::string quote(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

// Every line over a small alphabet up to a length stays inside its block, and
// every vector of words over it comes back from its quoted command line.
TEST(SplitCommandLine, AllShortLines) {
    const char alphabet[] = {'a', ' ', '\t', '"', '\\'};
    const size_t k = sizeof alphabet;
    for (size_t length = 0; length <= 7; length++) {
        size_t total = 1;
        for (size_t i = 0; i < length; i++) total *= k;
        for (size_t n = 0; n < total; n++) {
            std::string line;
            for (size_t i = 0, m = n; i < length; i++, m /= k) line += alphabet[m % k];
            split(line.c_str());

            // the same text as three words, quoted and joined
            Args words = {"prog", line, line.substr(length / 2)};
            std::string joined;
            for (const std::string& w : words) {
                if (!joined.empty()) joined += ' ';
                joined += quote(w);
            }
            ASSERT_EQ(split(joined.c_str()), words) << "line: " << joined;
            if (HasFailure()) return;
        }
    }
}

TEST(SplitCommandLine, LongLine) {
    std::string line;
    for (int i = 0; i < 20000; i++) line += i % 2 ? "x \"y z\" " : "\\\\\\\" ";
    Args args = split(line.c_str());
    ASSERT_EQ(args.size(), 30000u);
    EXPECT_EQ(args[0], "\\\"");
    EXPECT_EQ(args[1], "x");
    EXPECT_EQ(args[2], "y z");
}

}  // namespace
