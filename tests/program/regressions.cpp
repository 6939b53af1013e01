// Every input that ever made a fuzz target crash, hang or leak stays in
// tests/fixtures/regressions/READER/ and runs here through the targets' own
// harness (fuzz/harness.cpp): the real program on the headless platform,
// the file shown and decoded to its end. A clean outcome is a run in which
// the harness found nothing wrong and the sanitizers of the asan preset
// said nothing; a fatal exit must be one of the program's own.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct RegressionInput {
  std::string folder, file;
};

void PrintTo(const RegressionInput &input, std::ostream *out) {
  *out << input.folder << "/" << input.file;
}

std::vector<std::string> Names(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *dir = opendir(folder.c_str())) {
    while (dirent *entry = readdir(dir))
      if (entry->d_name[0] != '.')
        names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::string Root = QUILVO_FIXTURES "/regressions";

std::vector<RegressionInput> AllInputs() {
  std::vector<RegressionInput> inputs;
  for (const std::string &folder : Names(Root))
    for (const std::string &file : Names(Root + "/" + folder))
      inputs.push_back({folder, file});
  return inputs;
}

std::string TestName(const testing::TestParamInfo<RegressionInput> &info) {
  std::string name = info.param.folder + "_" + info.param.file;
  for (char &c : name)
    if (!isalnum((unsigned char)c))
      c = '_';
  return name;
}

class RegressionTest : public testing::TestWithParam<RegressionInput> {
protected:
  void TearDown() override { fuzzing::EndSession(); }
};

TEST(RegressionFolder, HoldsInputsOfKnownReadersOnly) {
  std::vector<RegressionInput> inputs = AllInputs();
  EXPECT_FALSE(inputs.empty());
  for (const RegressionInput &input : inputs) {
    fuzzing::Reader reader;
    EXPECT_TRUE(fuzzing::ReaderOfFolder(input.folder, &reader)) << input.folder;
  }
}

TEST_P(RegressionTest, EndsCleanly) {
  const RegressionInput &input = GetParam();
  fuzzing::Reader reader;
  ASSERT_TRUE(fuzzing::ReaderOfFolder(input.folder, &reader)) << input.folder;
  std::ifstream in(Root + "/" + input.folder + "/" + input.file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  ASSERT_LE(bytes.size(), fuzzing::MaxInputBytes) << "regression inputs stay small";
  fuzzing::Outcome outcome = fuzzing::RunInput(reader, bytes.data(), bytes.size());
  EXPECT_EQ(outcome.fault, "") << (outcome.exited ? outcome.message : "");
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RegressionTest);
INSTANTIATE_TEST_SUITE_P(Inputs, RegressionTest, testing::ValuesIn(AllInputs()), TestName);

} // namespace
