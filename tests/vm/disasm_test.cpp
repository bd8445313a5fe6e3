// The opcode table and the disassembler, and the vkdis tool over a file.
#include "vm/disasm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <cctype>
#include <map>
#include <string>

#include "support/child.h"
#include "support/image_asm.h"
#include "vm/bytecode.h"

namespace {

using namespace std::string_literals;

std::string listing(const std::string& image) {
  return vk_disassemble(reinterpret_cast<const uint8_t*>(image.data()),
                        static_cast<int32_t>(image.size()));
}

TEST(OpcodeTable, NamesAndFormsFollowTheOpcodeList) {
  EXPECT_STREQ(vk_opcode_name(0), "EOF");
  // VK_OPCODE_COUNT is one past the last opcode, so it and -1 are the nearest numbers outside the
  // table, and both must give a null name.
  EXPECT_STREQ(vk_opcode_name(VK_OP_GGET), "GGET");
  EXPECT_STREQ(vk_opcode_name(VK_OPCODE_COUNT - 1), "ARITY");
  EXPECT_EQ(vk_opcode_name(VK_OPCODE_COUNT), nullptr);
  EXPECT_EQ(vk_opcode_name(-1), nullptr);
  EXPECT_EQ(vk_opcode_form(VK_OP_EOF), VK_FORM_N);
  EXPECT_EQ(vk_opcode_form(VK_OP_RETURN), VK_FORM_A);
  EXPECT_EQ(vk_opcode_form(VK_OP_MOVE), VK_FORM_AB);
  EXPECT_EQ(vk_opcode_form(VK_OP_ITER), VK_FORM_ABC);
  EXPECT_EQ(vk_opcode_form(VK_OP_POS), VK_FORM_ABX);
  EXPECT_EQ(vk_opcode_form(VK_OP_JUMP), VK_FORM_SBX);
  EXPECT_EQ(vk_opcode_form(VK_OP_DEF), VK_FORM_ASBX);
}

TEST(OpcodeTable, TheCodeGeneratorBindsTheSameNumbers) {
  // encode.py names each opcode as a module global "NAME = number"; a
  // number that drifted from the table would compile wrong images.
  std::ifstream in(VK_SOURCE_DIR "/compiler/encode.py");
  ASSERT_TRUE(in) << "cannot read compiler/encode.py";
  std::map<std::string, int> bound;
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find(" = ");
    // Lines with no " = ", or with nothing before it, cannot bind a name.
    if (eq == std::string::npos || eq == 0) continue;
    const std::string name = line.substr(0, eq), value = line.substr(eq + 3);
    auto all = [](const std::string& t, int (*is)(int)) {
      for (char c : t) {
        // The character functions are undefined for negative values, which a plain char can hold,
        // hence the cast.
        if (!is(static_cast<unsigned char>(c))) return false;
      }
      // An empty text matches nothing; without this test an empty value would reach std::stoi,
      // which throws on it.
      return !t.empty();
    };
    // The name must be capital letters throughout and the value digits throughout, so a name with
    // an underscore or a digit is passed over.
    if (all(name, isupper) && all(value, isdigit)) bound[name] = std::stoi(value);
  }
  for (int op = 0; op < VK_OPCODE_COUNT; op++) {
    const char* name = vk_opcode_name(op);
    // Checked before bound[name] is read, because indexing a map with a missing key would insert
    // it with 0 and spoil the size check at the end.
    ASSERT_TRUE(bound.count(name)) << name << " is not bound in encode.py";
    EXPECT_EQ(bound[name], op) << name;
  }
  // The loop proves that each opcode is bound; equal sizes prove that encode.py binds no further
  // name of this shape.
  EXPECT_EQ(bound.size(), static_cast<size_t>(VK_OPCODE_COUNT));
}

TEST(Disassembler, ListsEveryFormPayloadAndNestedBody) {
  ImageAsm a;
  // The ten characters of the POS text fill three words, so POS at word 1 is followed by STRING at
  // word 5.
  a.op(VK_OP_REGS, 3).pos(12, "s = \"a\\tb\"").string(1, "q\"\\\n\x01"s).number(2, 2.5);
  a.number(2, -0.1).setjmp("handler").setjmp_off();
  // The inner DEF gives its offset directly: word 18 plus 2 is 20, so its body is word 19 alone,
  // listed one level deeper.
  a.def(1, "end")
      .op(VK_OP_REGS, 1)
      .label("inner")
      .op(VK_OP_DEF, 0, 0, 2)
      .op(VK_OP_EOF)
      .jump("inner");
  a.op(VK_OP_EOF);
  a.label("end")
      .op(VK_OP_LIST, 0, 1, 2)
      .op(VK_OP_MOVE, 1, 2)
      .label("handler")
      .op(VK_OP_PASS)
      .op(VK_OP_EOF);
  EXPECT_EQ(listing(a.bytes()),
            "     0  REGS 3\n"
            "     1  POS 3 12 \"s = \\\"a\\\\tb\\\"\"\n"
            "     5  STRING 1 5 \"q\\\"\\\\\\n\\x01\"\n"
            "     8  NUMBER 2 2.5\n"
            "    11  NUMBER 2 -0.1\n"
            "    14  SETJMP -> 24\n"
            "    15  SETJMP 0\n"
            "    16  DEF 1 -> 22\n"
            "    17    REGS 1\n"
            "    18    DEF 0 -> 20\n"
            "    19      EOF\n"
            "    20    JUMP -> 18\n"
            "    21    EOF\n"
            "    22  LIST 0 1 2\n"
            "    23  MOVE 1 2\n"
            "    24  PASS\n"
            "    25  EOF\n");
}

TEST(Disassembler, MalformedImagesAreListedWithoutReadingPastTheEnd) {
  std::string image =
      ImageAsm().op(VK_OP_REGS, 1).op(77, 1, 2, 3).op(VK_OP_DEF, 0, 0x7f, 0).number(1, 3).bytes();
  // What remains is 22 bytes, five whole words and two over, while NUMBER at word 3 needs its
  // payload up to byte 24. The DEF before it points to 2 + 0x7f00 = 32514, far outside the image.
  image = image.substr(0, image.size() - 4) + "xy";  // cuts the NUMBER payload short
  EXPECT_EQ(listing(image),
            "     0  REGS 1\n"
            "     1  ?77 1 2 3\n"
            "     2  DEF 0 -> 32514\n"
            "        <body out of range>\n"
            "     3  NUMBER <truncated>\n"
            "        <2 trailing bytes>\n");
  // A payload that claims more than the image holds.
  std::string string_word = "\x0c\x01\xff\xff"s;
  // The length field 0xffff promises 65535 bytes, but the image ends with the instruction word.
  EXPECT_EQ(listing(string_word), "     0  STRING <truncated>\n");
  EXPECT_EQ(vk_disassemble(nullptr, 0), "");
}

TEST(Vkdis, PrintsTheListingOfAnImageFile) {
  std::string tool = std::string(VK_EXECUTABLE);
  // Swaps the last path component for the tool's name. With no slash, npos + 1 wraps to 0 and the
  // name stands alone.
  tool = tool.substr(0, tool.rfind('/') + 1) + "vkdis";
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
  std::string path = testing::TempDir() + "vkdis_test.vkc";
  std::string image = ImageAsm().op(VK_OP_REGS, 2).string(1, "hi").op(VK_OP_RETURN, 1).bytes();
  {
    // The enclosing block closes the stream, which flushes the image to disk before the child
    // opens the file.
    std::ofstream out(path, std::ios::binary);
    out << image;
  }
  ChildResult r = run_in_child(
      [&] { execl(tool.c_str(), "vkdis", path.c_str(), static_cast<char*>(nullptr)); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, listing(image));
  EXPECT_EQ(r.out, "     0  REGS 2\n     1  STRING 1 2 \"hi\"\n     3  RETURN 1\n");

  r = run_in_child([&] {
    execl(tool.c_str(), "vkdis", (path + ".missing").c_str(), static_cast<char*>(nullptr));
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  std::remove(path.c_str());
}

}  // namespace
