#pragma once
// ZRV2_xmit_writer: the writer of the debug transmit dump, the text file of records that shows the
// whole model. The manager makes one for each dump (ZRV2_manager::debug_xmit), keeps it in its
// xmit_writer field while the dump runs and deletes it afterwards. The writer owns its stream and
// borrows the node arrays the manager hands it.

#include <cstdint>

class ZRV2_manager_globals;
class ZRV2_node;
class ZRV2_idimension_system;
class ZRV2_xmit_stream;

class ZRV2_xmit_writer {
 public:
  // Option words and switches written by write_options.
  struct options_record {
    const int* option_words = nullptr;            // the context's 30 option words
    int option_count = 0;
    int partitioning = 1;
    int splines_450 = 0;
    const char* version_text = "-1";              // the profile provider's version, at most 20 characters
  };

  ZRV2_xmit_writer();
  ~ZRV2_xmit_writer();
  ZRV2_xmit_writer(const ZRV2_xmit_writer&) = delete;
  ZRV2_xmit_writer& operator=(const ZRV2_xmit_writer&) = delete;

  // Opens the file anew ("w") for a dump at `level`, journal call number, number of systems,
  // profile records included or not, the context and the flush-after-every-record flag. False when
  // the dump cannot be written; nothing is left open then.
  bool open(const char* path, int level, int call_number, int system_count, int profile,
            ZRV2_manager_globals* context, int flush);
  bool write_options(const options_record& options);
  // The node arrays of the dump (borrowed until clear_arrays), with the mode flag: 1 the application's
  // view, 0 a journal snapshot.
  void set_arrays(ZRV2_node* const* g_nodes, int g_count, ZRV2_node* const* d_nodes, int d_count,
                  ZRV2_node* const* r_nodes, int r_count, ZRV2_node* const* e_nodes, int e_count,
                  ZRV2_node* const* v_nodes, int v_count, int mode);
  void clear_arrays();
  // The profile component's records of a section (64, 768 or 1024); true when written.
  bool write_hxb_section(int section);
  bool write_g_nodes();
  bool write_d_nodes();
  bool write_r_nodes();
  bool write_e_nodes();
  // A system's own data for the dump, made before the records and dropped after them.
  void prepare_system(ZRV2_idimension_system* system);
  void clear_system(ZRV2_idimension_system* system);
  // Closes the file (nothing when not open).
  void close();
  // The tag of a node in the dump in progress; 0 when it has none.
  int tag(const ZRV2_node* node) const;

  bool is_open() const { return stream_ != nullptr; }

 private:
  ZRV2_xmit_stream* stream_ = nullptr;  // owned while open
  int level_ = 0;
  int profile_ = 0;
  int mode_ = 0;
  ZRV2_node* const* arrays_[5] = {};     // g, d, r, e, v; borrowed
  int counts_[5] = {};
};
