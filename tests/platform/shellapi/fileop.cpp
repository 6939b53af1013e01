// SHFileOperation's FO_DELETE: for good, or with FOF_ALLOWUNDO into the
// trash of the test's own data folder; the results as DE_ codes.
#include "test_support.h"

#include "win16.h"

#include <sys/stat.h>

namespace {

using testsupport::FileExists;

class FileOperationTest : public PlatformTest {
protected:
  // The name list ends at an empty name, so callers pass "a.gif\0": the literal's own terminator
  // supplies the second zero.
  static int Delete(const char *listOfNames, WORD flags) {
    SHFILEOPSTRUCT operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = listOfNames;
    operation.fFlags = flags;
    return SHFileOperation(&operation);
  }
  // Walks the directory to its end and discards what it finds; only the calls themselves matter.
  static void List() {
    find_t found;
    for (unsigned r = _dos_findfirst("*.*", 0x37, &found); r == 0; r = _dos_findnext(&found)) {
    }
  }
  std::string Trashed(const std::string &name) const {
    return home + "/.local/share/Trash/files/" + name;
  }
};

TEST_F(FileOperationTest, DeleteForGoodOrIntoTheTrash) {
  Write("a.gif", "a");
  Write("b.gif", "b");
  Write("c.gif", "c");
  // On the host, removing a file depends on its folder's permissions, so the refusal expected
  // below has to come from the file's own missing write bit.
  chmod(Host("c.gif").c_str(), 0444);
  MakeDir("folder");
  List();
  EXPECT_EQ(Delete("a.gif\0", FOF_ALLOWUNDO | FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(FileExists(Host("a.gif")));
  EXPECT_TRUE(FileExists(Trashed("a.gif")));
  EXPECT_EQ(Delete("b.gif\0", FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(FileExists(Host("b.gif")));
  // Without FOF_ALLOWUNDO the file must leave no copy in the trash.
  EXPECT_FALSE(FileExists(Trashed("b.gif")));
  EXPECT_EQ(Delete("c.gif\0", FOF_ALLOWUNDO), DE_ACCESSDENIED);
  EXPECT_EQ(Delete("folder\0", FOF_ALLOWUNDO), DE_ACCESSDENIED);
  EXPECT_EQ(Delete("gone.gif\0", FOF_ALLOWUNDO), DE_FILENOTFOUND);
  // A refused delete must leave its target where it was.
  EXPECT_TRUE(FileExists(Host("c.gif")));
  EXPECT_TRUE(FileExists(Host("folder")));
  SHFILEOPSTRUCT copy = {};
  copy.wFunc = FO_COPY;
  copy.pFrom = "c.gif\0";
  EXPECT_EQ(SHFileOperation(&copy), DE_INVALIDPARAMETER);
  EXPECT_EQ(SHFileOperation(nullptr), DE_INVALIDPARAMETER);
}

} // namespace
