// The debug transmit dump writer.

#include "debug/xmit_writer.h"

#include "interface/xmit_stream.h"

ZRV2_xmit_writer::ZRV2_xmit_writer() = default;

ZRV2_xmit_writer::~ZRV2_xmit_writer() { close(); }

bool ZRV2_xmit_writer::open(const char* /*path*/, int level, int /*call_number*/, int /*system_count*/, int profile,
                            ZRV2_manager_globals* /*context*/, int /*flush*/) {
  level_ = level;
  profile_ = profile;
  // PROVISIONAL: the dump's record format (header, options, node and profile records) is not built;
  // no file is made and the dump reports that it could not be written.
  return false;
}

bool ZRV2_xmit_writer::write_options(const options_record& /*options*/) {
  // PROVISIONAL: the options record is not built; nothing is written, which counts as a failed write.
  return false;
}

void ZRV2_xmit_writer::set_arrays(ZRV2_node* const* g_nodes, int g_count, ZRV2_node* const* d_nodes, int d_count,
                                  ZRV2_node* const* r_nodes, int r_count, ZRV2_node* const* e_nodes, int e_count,
                                  ZRV2_node* const* v_nodes, int v_count, int mode) {
  arrays_[0] = g_nodes;
  counts_[0] = g_count;
  arrays_[1] = d_nodes;
  counts_[1] = d_count;
  arrays_[2] = r_nodes;
  counts_[2] = r_count;
  arrays_[3] = e_nodes;
  counts_[3] = e_count;
  arrays_[4] = v_nodes;
  counts_[4] = v_count;
  mode_ = mode;
}

void ZRV2_xmit_writer::clear_arrays() {
  for (int i = 0; i < 5; ++i) {
    arrays_[i] = nullptr;
    counts_[i] = 0;
  }
}

bool ZRV2_xmit_writer::write_hxb_section(int /*section*/) {
  // PROVISIONAL: the profile sections are not built; nothing is written (a failed write).
  return false;
}

bool ZRV2_xmit_writer::write_g_nodes() {
  // PROVISIONAL: the g_node records are not built; nothing is written (a failed write).
  return false;
}

bool ZRV2_xmit_writer::write_d_nodes() {
  // PROVISIONAL: the d_node records are not built; nothing is written (a failed write).
  return false;
}

bool ZRV2_xmit_writer::write_r_nodes() {
  // PROVISIONAL: the r_node records are not built; nothing is written (a failed write).
  return false;
}

bool ZRV2_xmit_writer::write_e_nodes() {
  // PROVISIONAL: the e_node records are not built; nothing is written (a failed write).
  return false;
}

void ZRV2_xmit_writer::prepare_system(ZRV2_idimension_system* /*system*/) {
  // PROVISIONAL: the per-system dump data are not built; there is nothing to prepare.
}

void ZRV2_xmit_writer::clear_system(ZRV2_idimension_system* /*system*/) {
  // PROVISIONAL: the per-system dump data are not built; there is nothing to clear.
}

void ZRV2_xmit_writer::close() {
  if (stream_ == nullptr) return;
  stream_->close();
  delete stream_;
  stream_ = nullptr;
}

int ZRV2_xmit_writer::tag(const ZRV2_node* /*node*/) const {
  // PROVISIONAL: node tags come with the node records, which are not built; no node has one.
  return 0;
}
