// Worlds: the BUILTINS and MODULES that code runs with. A state has its
// own, which scripts read and change as they please; a host's compile can
// run in another, made with the compiler loaded afresh from the images the
// executable carries, which no value a script holds can reach.
#pragma once

#include "runtime/gc.h"
#include "runtime/value.h"

struct vk_world {
  vk_obj builtins;
  vk_obj modules;
};

// Stores what every world holds from the start: each dictionary in the
// other ("MODULES" in builtins, "BUILTINS" in both) and the module "sys".
void vk_link_world(vk_vm* vm, const vk_world& w);

// A new world holding the builtins (as vk_register_builtins registers them
// for this state), ARGV = argv and the compiler, whose module bodies run
// now; BUILTINS "compile" is its compile.
vk_world vk_compiler_world(vk_vm* vm, vk_obj argv);

// While it lasts, the state runs in world w: BUILTINS and MODULES are w's.
// The state's own stay alive meanwhile and come back however the scope
// ends.
class vk_world_scope {
 public:
  vk_world_scope(vk_vm* vm, const vk_world& w);
  ~vk_world_scope();
  vk_world_scope(const vk_world_scope&) = delete;
  vk_world_scope& operator=(const vk_world_scope&) = delete;

 private:
  vk_vm* vm_;
  vk_world own_;
  vk_pin keep_builtins_;
  vk_pin keep_modules_;
};
