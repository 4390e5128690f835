// Every shipped .gau as a file the simulator loads: a 32-bit DLL exporting exactly its
// two records as data, importing system DLLs only, with its version resource. Only the
// Windows test program sees the shipped files.
#if defined(_WIN32)

#include "bench/core/text_file.h"
#include "test_environment.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The folder's .gau files become the parameters of one suite, so every module goes through the
// same tests under its own name. The header, export and import tests read the module through
// mapped_image, which turns the relative addresses stored in the file into pointers. The version
// test asks the Windows version functions about the file on disk, and the load test uses the
// ordinary loader, entry point included. Tests share no open module: each one maps, reads or loads
// its own and lets go of it at the end. A last plain test makes sure the folder searched is the
// right one.
std::vector<std::filesystem::path> shipped_modules() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(test_env::gauge_dir())) {
        if (entry.path().extension() == ".gau") files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting keeps the order of the tests the same
    // from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// The image mapped as data and headers, without running its entry or resolving imports.
class mapped_image {
public:
    // Unlike a plain read of the file, this places the sections at their virtual addresses, which
    // is what lets at() add an RVA to the base. The process must be 32-bit too, since Windows does
    // not map an I386 DLL this way into a 64-bit one.
    explicit mapped_image(const std::filesystem::path& file)
        : module_(LoadLibraryExA(file.string().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES)) {}
    ~mapped_image() {
        if (module_) FreeLibrary(module_);
    }
    // A copy would free the same module handle a second time.
    mapped_image(const mapped_image&) = delete;
    mapped_image& operator=(const mapped_image&) = delete;

    // Check this before calling the other accessors: they compute from the base address and would
    // read near address zero if the mapping failed.
    explicit operator bool() const { return module_ != nullptr; }
    const unsigned char* base() const { return reinterpret_cast<const unsigned char*>(module_); }
    template <typename T>
    const T* at(DWORD rva) const {
        // There is no range check, so the RVA must come from the image's own headers or tables.
        // The pointer is valid while this object lives.
        return reinterpret_cast<const T*>(base() + rva);
    }
    const IMAGE_NT_HEADERS32& nt() const { return *at<IMAGE_NT_HEADERS32>(at<IMAGE_DOS_HEADER>(0)->e_lfanew); }
    const IMAGE_DATA_DIRECTORY& directory(int index) const { return nt().OptionalHeader.DataDirectory[index]; }
    // Finds the section that holds an RVA, or null when it lies in the headers or past the last
    // section.
    const IMAGE_SECTION_HEADER* section_of(DWORD rva) const {
        const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(&nt());
        for (WORD i = 0; i < nt().FileHeader.NumberOfSections; ++i, ++section) {
            // Either size can be the larger: zero-filled data makes the virtual size exceed the
            // raw one, file alignment the reverse. A section at 0x3000 with virtual size 0x10 and
            // raw size 0x200 is taken to cover 0x3000 to 0x31FF.
            DWORD size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
            if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size) return section;
        }
        return nullptr;
    }

private:
    HMODULE module_;
};

class ShippedModule : public testing::TestWithParam<std::filesystem::path> {
protected:
    std::string gauge() const { return GetParam().stem().string(); }
};

TEST_P(ShippedModule, IsA32BitDll) {
    mapped_image image(GetParam());
    ASSERT_TRUE(image) << "cannot map " << GetParam();
    EXPECT_EQ(image.nt().Signature, static_cast<DWORD>(IMAGE_NT_SIGNATURE));
    EXPECT_EQ(image.nt().FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(image.nt().OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_TRUE(image.nt().FileHeader.Characteristics & IMAGE_FILE_DLL);
}

TEST_P(ShippedModule, ExportsExactlyItsTwoRecordsAsData) {
    mapped_image image(GetParam());
    ASSERT_TRUE(image);
    const IMAGE_DATA_DIRECTORY& dir = image.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(dir.VirtualAddress, 0u) << "no export directory";
    const auto& exports = *image.at<IMAGE_EXPORT_DIRECTORY>(dir.VirtualAddress);
    // The name stored inside the DLL is compared with the file's name, case included, so a renamed
    // file fails here.
    EXPECT_STREQ(image.at<char>(exports.Name), (gauge() + ".gau").c_str());
    EXPECT_EQ(exports.Base, 1u);
    // Fatal, because the code below indexes the tables by these counts. Two functions with two
    // names also leave no room for an export by ordinal alone.
    ASSERT_EQ(exports.NumberOfFunctions, 2u);
    ASSERT_EQ(exports.NumberOfNames, 2u);

    const DWORD* functions = image.at<DWORD>(exports.AddressOfFunctions);
    const DWORD* names = image.at<DWORD>(exports.AddressOfNames);
    const WORD* name_ordinals = image.at<WORD>(exports.AddressOfNameOrdinals);
    struct expected_export {
        const char* name;
        DWORD ordinal;
    };
    for (expected_export want : {expected_export{"Linkage", 1}, expected_export{"ImportTable", 2}}) {
        SCOPED_TRACE(want.name);
        // The search does not depend on the order of the name table. If that holds ImportTable and
        // then Linkage, Linkage is found at i = 1.
        DWORD i = 0;
        while (i < exports.NumberOfNames && std::strcmp(image.at<char>(names[i]), want.name) != 0) ++i;
        ASSERT_LT(i, exports.NumberOfNames) << "not exported by name";
        // The ordinal table holds indexes into the function table, without the base: entry 0 plus
        // base 1 is ordinal 1.
        EXPECT_EQ(exports.Base + name_ordinals[i], want.ordinal);
        DWORD rva = functions[name_ordinals[i]];
        // In the PE format, a function address inside the export directory itself points to the
        // text of a forwarder.
        EXPECT_FALSE(rva >= dir.VirtualAddress && rva < dir.VirtualAddress + dir.Size) << "a forwarder, not a record";
        const IMAGE_SECTION_HEADER* section = image.section_of(rva);
        ASSERT_NE(section, nullptr);
        // The host writes into ImportTable, callbacks into the elements: writable data.
        EXPECT_TRUE(section->Characteristics & IMAGE_SCN_MEM_WRITE);
        EXPECT_FALSE(section->Characteristics & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE));
    }
}

TEST_P(ShippedModule, ImportsSystemDllsOnly) {
    mapped_image image(GetParam());
    ASSERT_TRUE(image);
    const std::set<std::string> allowed = {"kernel32.dll", "user32.dll", "msvcrt.dll"};
    const IMAGE_DATA_DIRECTORY& dir = image.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    int count = 0;
    // The descriptor array carries no count; an entry with a zero name ends it.
    for (const auto* d = image.at<IMAGE_IMPORT_DESCRIPTOR>(dir.VirtualAddress); d->Name != 0; ++d) {
        std::string name = image.at<char>(d->Name);
        EXPECT_TRUE(allowed.contains(bench::lower_ascii(name))) << name;
        ++count;
    }
    EXPECT_GT(count, 0);
    // Delay-loaded DLLs are listed in a directory of their own, which the loop above does not
    // visit.
    EXPECT_EQ(image.directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress, 0u);
}

TEST_P(ShippedModule, VersionResource) {
    const std::string file = GetParam().string();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointers this function returns point into data, so the buffer must outlive them.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof *fixed);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high word is the major number and the low word the minor: 0x00010000 is 1.0, as the
    // strings below say.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, 0x10004u);
    EXPECT_EQ(fixed->dwFileType, 1u);

    WORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // The length is in bytes: 4 is one pair of words, language and code page. Written in
    // hexadecimal, the pair expected here forms the 040904B0 in the string keys below.
    ASSERT_EQ(length, 4u) << "one translation";
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04B0);

    struct string_row {
        const char* key;
        const char* value;
    };
    for (string_row row : {string_row{"ProductName", "Flightsimulator gauge"}, string_row{"FileVersion", "1.0"},
                           string_row{"ProductVersion", "1.0"}}) {
        SCOPED_TRACE(row.key);
        char* value = nullptr;
        std::string key = std::string("\\StringFileInfo\\040904B0\\") + row.key;
        ASSERT_TRUE(VerQueryValueA(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length));
        EXPECT_STREQ(value, row.value);
    }
}

// The simulator loads a module by its file name from its gauge folder.
TEST_P(ShippedModule, LoadsByName) {
    ASSERT_TRUE(SetDllDirectoryA(test_env::gauge_dir().string().c_str()));
    HMODULE module = LoadLibraryA(GetParam().filename().string().c_str());
    // Restored before the assertion, so that a failed load does not leave the changed search path
    // to later tests.
    SetDllDirectoryA(nullptr);
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    char loaded_from[MAX_PATH] = {};
    GetModuleFileNameA(module, loaded_from, sizeof loaded_from);
    // Compares the files themselves rather than the spelling of their paths, and so catches a
    // module of the same name found elsewhere.
    EXPECT_TRUE(std::filesystem::equivalent(loaded_from, GetParam())) << loaded_from;
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), GetProcAddress(module, "Linkage"));
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(2)), GetProcAddress(module, "ImportTable"));
    FreeLibrary(module);
}

// GoogleTest accepts only letters, digits and underscores in these names, and no duplicates, so
// the file stems must keep to that.
INSTANTIATE_TEST_SUITE_P(Dist, ShippedModule, testing::ValuesIn(shipped_modules()),
                         [](const testing::TestParamInfo<std::filesystem::path>& info) {
                             return info.param.stem().string();
                         });

TEST(ShippedModules, TheMagnetoPanelIsAmongThem) {
    std::vector<std::filesystem::path> files = shipped_modules();
    EXPECT_TRUE(
        std::any_of(files.begin(), files.end(), [](const auto& f) { return f.filename() == "QK_Tarn_Magnetos2.gau"; }))
        << "the directory searched is " << test_env::gauge_dir();
}

}  // namespace

#endif
