// vkdis: lists the instructions of a module image file (.vkc); with -t, the
// translated form the engine runs, each function body after its parent.
#include "vm/disasm.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "runtime/string.h"
#include "vm/lifecycle.h"
#include "vm/translate.h"

namespace {

// The unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Prints the listing of code, then calls itself for each function body with a longer title, such
// as "module / body 0 / body 1". Code with no translation gets a note in place of its listing, and
// the walk goes no deeper there.
void list_translated(vk_vm* vm, vk_obj code, const std::string& title) {
  vk_proto* p = vk_proto_optimized(vm, code);
  std::printf("== %s\n", title.c_str());
  if (!p) {
    std::printf("not translated\n");
    return;
  }
  std::fputs(vk_proto_listing(p).c_str(), stdout);
  for (int32_t i = 0; i < p->nbodies; i++) {
    list_translated(vm, p->bodies[i].code, title + " / body " + std::to_string(i));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The option counts only with a file after it: "vkdis -t" alone takes "-t" as the path.
  const bool translated = argc == 3 && std::strcmp(argv[1], "-t") == 0;
  if (argc != 2 && !translated) {
    std::fprintf(stderr, "usage: vkdis [-t] file.vkc\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  std::unique_ptr<std::FILE, file_closer> in(std::fopen(path, "rb"));
  if (!in) {
    std::fprintf(stderr, "vkdis: cannot open %s\n", path);
    return 1;
  }
  std::string image;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0) image.append(buf, n);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
  if (std::ferror(in.get())) {
    std::fprintf(stderr, "vkdis: cannot read %s\n", path);
    return 1;
  }
  // Both listings below take the length as int32_t, so a larger size must be refused before the
  // casts.
  if (image.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    std::fprintf(stderr, "vkdis: %s is too large for a module image\n", path);
    return 1;
  }
  if (translated) {
    vk_vm* vm = vk_vm_new();
    list_translated(vm, vk_str_span(image.data(), static_cast<int32_t>(image.size())), "module");
    vk_deinit(vm);
    return 0;
  }
  std::string listing = vk_disassemble(reinterpret_cast<const uint8_t*>(image.data()),
                                       static_cast<int32_t>(image.size()));
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return 0;
}
