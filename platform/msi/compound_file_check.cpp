/*
 * Opens a file as an OLE compound document with libgsf and walks its whole tree, opening each
 * stream and storage once. ChildrenOpen recurses into every child storage that has children,
 * sharing one entry count across the walk. The first child that cannot be opened, too many entries
 * in all, or too deep a nesting stops the walk and leaves a text in `error`.
 */
#include "platform/msi/compound_file_check.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

namespace msi {
namespace {

// Bounds on nesting and on total entries, so the walk's depth and length stay limited whatever the
// file holds.
constexpr int kMaxDepth = 16;
constexpr int kMaxEntries = 100000;

// Drops its reference on scope exit, so every return path releases the libgsf objects it holds.
struct GsfObject {
  gpointer object = nullptr;
  ~GsfObject() {
    if (object != nullptr) g_object_unref(object);
  }
};

bool ChildrenOpen(GsfInfile* storage, int depth, int& entries, std::string& error) {
  const int count = gsf_infile_num_children(storage);
  for (int i = 0; i < count; ++i) {
    // Counted before the child is opened and across all levels: the 100001st entry of the whole
    // tree fails.
    if (++entries > kMaxEntries) {
      error = "the package has too many streams";
      return false;
    }
    GsfObject child{gsf_infile_child_by_index(storage, i)};
    if (child.object == nullptr) {
      const char* name = gsf_infile_name_by_index(storage, i);
      error = std::string("a stream of the package cannot be read (") + (name != nullptr ? name : "?") + ")";
      return false;
    }
    // Streams and storages without children need no descent; the depth limit applies only where a
    // storage with children would be entered.
    if (!GSF_IS_INFILE(child.object) || gsf_infile_num_children(GSF_INFILE(child.object)) <= 0) continue;
    if (depth >= kMaxDepth) {
      error = "the package's storages are nested too deep";
      return false;
    }
    if (!ChildrenOpen(GSF_INFILE(child.object), depth + 1, entries, error)) return false;
  }
  return true;
}

}  // namespace

bool CompoundFileIsWhole(const std::string& host_path, std::string& error) {
  // Readies libgsf before any other gsf call. `root` is declared after `input`, so it is released
  // first.
  gsf_init();
  GError* failure = nullptr;
  GsfObject input{gsf_input_stdio_new(host_path.c_str(), &failure)};
  if (input.object == nullptr) {
    // Uses the GError's message when libgsf gave one, else a fixed text; the GError is freed only
    // after its message is copied.
    error = failure != nullptr ? failure->message : "the package cannot be opened";
    if (failure != nullptr) g_error_free(failure);
    return false;
  }
  GsfObject root{gsf_infile_msole_new(GSF_INPUT(input.object), &failure)};
  if (root.object == nullptr) {
    error = failure != nullptr ? failure->message : "not a Windows Installer package";
    if (failure != nullptr) g_error_free(failure);
    return false;
  }
  int entries = 0;
  return ChildrenOpen(GSF_INFILE(root.object), 0, entries, error);
}

}  // namespace msi
