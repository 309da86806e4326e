// A plugin for qemu's user-mode emulators (qemu-aarch64 -plugin FILE -d
// plugin) that prints how many guest instructions the program executed: the
// measure of scripts/count-aarch64-instructions.sh. Built by that script with
// the host compiler as a shared library.
//
// Debian packages no header for qemu's plugin interface, so the few calls
// used are declared here, as qemu 7.2's interface (version 1) defines them.
#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_info_t;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, qemu_plugin_tb* tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
size_t qemu_plugin_tb_n_insns(const qemu_plugin_tb* tb);
void qemu_plugin_register_vcpu_tb_exec_inline(qemu_plugin_tb* tb, qemu_plugin_op op, void* ptr,
                                              uint64_t imm);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
void qemu_plugin_outs(const char* string);

// The interface version this plugin was written for, read by qemu on loading.
__attribute__((visibility("default"))) int qemu_plugin_version = 1;

}  // extern "C"

namespace {

// Single-threaded guests only (the step loop is): one counter, added to
// inline by every executed translation block.
uint64_t executed_instructions = 0;

void OnTranslation(qemu_plugin_id_t, qemu_plugin_tb* tb) {
  qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed_instructions,
                                           qemu_plugin_tb_n_insns(tb));
}

void OnExit(qemu_plugin_id_t, void*) {
  char line[64];
  std::snprintf(line, sizeof line, "instructions %llu\n",
                static_cast<unsigned long long>(executed_instructions));
  qemu_plugin_outs(line);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                                          const qemu_info_t*, int,
                                                                          char**) {
  qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslation);
  qemu_plugin_register_atexit_cb(id, OnExit, nullptr);
  return 0;
}
