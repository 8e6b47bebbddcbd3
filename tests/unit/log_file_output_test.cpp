/*
 * Checks the file log output through the interface the file factory hands back. Each test gets its
 * own empty temporary folder and builds an output whose path comes from a one-key property set. It
 * then writes lines and reads the files back to see when the log moves to its single .bak backup,
 * when a write is refused, and what a failed move or a missing path does. new_file_output must run
 * after SetUp has set path, and each test releases the output it made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "log/file_output.h"
#include "log/output_factories.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;
namespace fs = std::filesystem;

namespace {
// Reads the whole file into a string; a file that cannot be opened gives an empty string.
std::string read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Properties final : public ILogProperties {
public:
    explicit Properties(const char* path) : path_(path) {}
    // Answers only the key under which the factory looks for the path; any other key gets nullptr,
    // as if the property were absent.
    const char* find(const char* key) const override {
        return std::string(key) == "ExtentionName" ? path_ : nullptr;
    }

private:
    // Borrowed, not copied here: the caller's string must outlive this object.
    const char* path_;
};

class FileOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps concurrent runs and separate tests out of each other's
        // folders; remove_all clears anything left from an earlier run before the folder is made
        // again.
        dir = fs::temp_directory_path() / ("tolv-log-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "test.log";
    }
    void TearDown() override { fs::remove_all(dir); }

    ILogFileOutput* new_file_output() {
        Properties properties(path.c_str());
        ILogOutput* output = log::file_factory()->create("file-test", &properties);
        void* file = nullptr;
        // kFileOutput yields the file-specific interface that carries set_max_file_size and
        // set_path; tests release through that pointer.
        EXPECT_EQ(output->query_interface(log_iid::kFileOutput, &file), kOk);
        return static_cast<ILogFileOutput*>(file);
    }

    fs::path dir;
    fs::path path;
};
}  // namespace

TEST_F(FileOutputTest, RotatesIntoOneBackup) {
    ILogFileOutput* output = new_file_output();
    output->set_max_file_size(100);
    const std::string line(40, 'a');
    std::ofstream(path.string() + ".bak") << "an older backup\n";
    EXPECT_EQ(output->write(line.c_str()), kOk);
    EXPECT_EQ(output->write(line.c_str()), kOk);
    // Before any rotation the backup still holds the older text written above.
    EXPECT_FALSE(read(path.string() + ".bak").empty());
    const std::string third(40, 'c');
    EXPECT_EQ(output->write(third.c_str()), kOk);  // 3 x 42 > 100: rotation
    // The rotation replaced the older backup with the two earlier lines, and the third line starts
    // the new file.
    EXPECT_EQ(read(path.string() + ".bak"), line + "\n" + line + "\n");
    EXPECT_EQ(read(path), third + "\n");
    EXPECT_EQ(output->write(std::string(99, 'x').c_str()), kErrNotFound);  // 99 + 2 > 100
    // 98 + 2 is exactly 100, so a line may fill the whole limit; it is accepted although the file
    // already holds one counted 42.
    EXPECT_EQ(output->write(std::string(98, 'x').c_str()), kOk);
    output->release();
}

TEST_F(FileOutputTest, AppendsToAnExistingFileAndCountsIt) {
    std::ofstream(path) << std::string(60, 'p') << "\n";
    ILogFileOutput* output = new_file_output();
    output->set_max_file_size(100);
    EXPECT_EQ(output->write(std::string(40, 'n').c_str()), kOk);  // 61 + 42 > 100
    // The 61 bytes already in the file count toward the limit, so this first write rotates them
    // out and the file holds only the new line.
    EXPECT_EQ(read(path), std::string(40, 'n') + "\n");
    output->release();
}

TEST_F(FileOutputTest, UnopenablePathOrNoPath) {
    ILogFileOutput* output = new_file_output();
    // set_path accepts a folder that does not exist; the failure shows only when a write tries to
    // open the file.
    EXPECT_EQ(output->set_path((dir / "missing-dir" / "x.log").c_str()), kOk);
    EXPECT_EQ(output->write("line"), kErrUnavailable);
    EXPECT_EQ(output->set_path(nullptr), kErrBadArgument);
    output->release();

    // Created with no properties, this output has no path, so its write reports kErrUnavailable.
    ILogOutput* pathless = log::file_factory()->create("pathless", nullptr);
    EXPECT_EQ(pathless->write("line"), kErrUnavailable);
    pathless->release();
}

TEST_F(FileOutputTest, FactoryWithoutThePathKeyGivesTheNullOutput) {
    class Empty final : public ILogProperties {
    public:
        const char* find(const char*) const override { return nullptr; }
    } empty;
    ILogOutput* output = log::file_factory()->create("x", &empty);
    EXPECT_STREQ(output->get_kind(), "null_file");
    // A null name also gives a null output, and the standard-output factory's placeholder has its
    // own kind.
    EXPECT_STREQ(log::file_factory()->create(nullptr, nullptr)->get_kind(), "null_file");
    EXPECT_STREQ(log::stdout_factory()->create(nullptr, nullptr)->get_kind(), "null_standard");
}

TEST_F(FileOutputTest, ARotationThatCannotMoveTheFileKeepsEveryLine) {
    fs::create_directories(path.string() + ".bak/taken");  // the backup's name is a folder
    ILogFileOutput* output = new_file_output();
    output->set_max_file_size(100);
    const std::string line(40, 'b');
    EXPECT_EQ(output->write((line + "1").c_str()), kOk);
    EXPECT_EQ(output->write((line + "2").c_str()), kOk);
    // Past the limit: the file cannot go to its backup, so it keeps growing
    // and the write says so.
    EXPECT_EQ(output->write((line + "3").c_str()), kErrUnavailable);
    EXPECT_EQ(output->write((line + "4").c_str()), kErrUnavailable);
    // No line is lost: all four stay in the original file in order, the two refused writes
    // included.
    EXPECT_EQ(read(path), line + "1\n" + line + "2\n" + line + "3\n" + line + "4\n");
    output->release();
}
