// A damaged module file, as a panel builder's copy can be (cut short by a full disk or a
// broken download, or not a module at all), is refused with a message that names it,
// never loaded into the process.
#include "bench/core/module.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* GAUGE = "QK_Tarn_Magnetos2";

std::vector<char> read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DamagedModule : public testing::Test {
protected:
    void SetUp() override {
        whole = read_all(test_env::gauge_dir() / bench::module_file_name(GAUGE));
        ASSERT_GT(whole.size(), 16000u) << "the built module";
        std::filesystem::remove_all(scratch);
        std::filesystem::create_directories(scratch);
    }
    void TearDown() override { std::filesystem::remove_all(scratch); }

    // The message loading `bytes` as the module gives, or "(loaded)".
    std::string load_message(const std::vector<char>& bytes) {
        {
            std::ofstream out(scratch / bench::module_file_name(GAUGE), std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        bench::panel_system host;
        try {
            bench::loaded_module::load(scratch, GAUGE, host);
        } catch (const bench::load_error& e) {
            return e.what();
        }
        return "(loaded)";
    }

    std::filesystem::path scratch = test_env::fixture_dir() / "damaged-module";
    std::vector<char> whole;
};

TEST_F(DamagedModule, ATruncatedFileIsRefused) {
    const std::string file = (scratch / bench::module_file_name(GAUGE)).make_preferred().string();
    for (std::size_t length : {0, 1, 64, 200, 1000, 2000, 4096, 5000, 8000, 10000, 12000, 16000}) {
        SCOPED_TRACE(testing::Message() << "the first " << length << " bytes");
        std::string message = load_message({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)});
        EXPECT_EQ(message.rfind("cannot load " + file + ": ", 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
    }
    EXPECT_EQ(load_message(whole), "(loaded)") << "the whole file, from the same place";
}

TEST_F(DamagedModule, WhatIsNoLibraryIsRefused) {
    std::vector<char> garbage(20000);
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) % 251);
    std::vector<char> headers_only(whole.begin(), whole.begin() + 4096);
    headers_only.resize(whole.size(), '\0');  // the right size, the contents gone
    const std::string text = "this is not a gauge module\n";
    for (const std::vector<char>& bytes : {garbage, std::vector<char>(text.begin(), text.end()), headers_only}) {
        std::string message = load_message(bytes);
        EXPECT_NE(message.find("cannot load"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
    }
}

}  // namespace
