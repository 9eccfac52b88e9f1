// The freedom-search cache and its parts: the pointer chain, the prime-sized integer hash table and
// the cache that files shared results under every node they hold for.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "auto/dof_cache.h"
#include "nodes/node.h"

namespace {

class NumberedNode : public ZRV2_node {
 public:
  explicit NumberedNode(int id) : id_(id) {}
  int get_id() const override { return id_; }

 private:
  int id_;
};

std::vector<void*> items_of(const ZRV2_pointer_chain& chain) {
  std::vector<void*> out;
  chain.for_each([&](void* item) { out.push_back(item); });
  return out;
}

}  // namespace

// The table grows to the next listed prime once the entries fill its buckets, and every key stays
// findable across the rehash; requests beyond the list stop at the largest listed prime.
TEST(IntHashTest, GrowsThroughThePrimeListAndKeepsEveryKey) {
  ZRV2_int_hash table;
  table.init();
  EXPECT_EQ(table.bucket_count(), 23);
  for (int k = 0; k < 23; ++k) table.insert(k * 7 - 40, k);
  EXPECT_EQ(table.bucket_count(), 23);
  table.insert(1000, 23);  // the 24th entry finds 23 entries in 23 buckets
  EXPECT_EQ(table.bucket_count(), 53);
  for (int k = 24; k < 53; ++k) table.insert(2000 + k, k);
  EXPECT_EQ(table.bucket_count(), 53);
  table.insert(5000, 54);
  EXPECT_EQ(table.bucket_count(), 113);
  for (int k = 0; k < 23; ++k) {
    std::int32_t value = -1;
    ASSERT_TRUE(table.find(k * 7 - 40, &value)) << k;
    EXPECT_EQ(value, k);
  }
  EXPECT_FALSE(table.find(-41));

  struct Case {
    std::int64_t requested;
    int buckets;
  } const cases[] = {{0, 23}, {24, 53}, {-7, 23}, {1073741789, 1073741789}, {1073741790, 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(ZRV2_int_hash::bucket_count_for(c.requested), c.buckets) << c.requested;
  ZRV2_int_hash t;
  t.resize(0);
  EXPECT_EQ(t.bucket_count(), 23);
  t.resize(100);
  EXPECT_EQ(t.bucket_count(), 113);
}

// A negative key lands in the bucket of its sign-extended unsigned value, and repeated keys answer
// with the newest value.
TEST(IntHashTest, NegativeKeysAndRepeatedKeys) {
  ZRV2_int_hash table;
  table.init();
  const std::uint64_t wide = static_cast<std::uint64_t>(static_cast<std::int64_t>(-5));
  EXPECT_EQ(table.bucket_of(-5), static_cast<int>(wide % 23u));
  table.insert(-5, 1);
  table.insert(-5, 2);
  std::int32_t value = 0;
  ASSERT_TRUE(table.find(-5, &value));
  EXPECT_EQ(value, 2);
  EXPECT_EQ(table.entry_count(), 2);
}

TEST(PointerChainTest, AppendKeepsOrderAndCounts) {
  int a = 0, b = 0, c = 0;
  ZRV2_pointer_chain first;
  first.push_back(&a);
  first.push_back(&b);
  first.push_back(&c);
  ZRV2_pointer_chain second;
  EXPECT_TRUE(second.empty());
  second.push_back(&c);
  second.append_chain(first);
  EXPECT_EQ(second.size(), 4);
  EXPECT_EQ(items_of(second), (std::vector<void*>{&c, &a, &b, &c}));
  first.append_chain(first);  // a chain appended to itself doubles once
  EXPECT_EQ(first.size(), 6);
}

// Results are shared by every key filed under them; a node filed twice answers with the newer
// result; an empty key chain keeps a result nobody finds; clearing forgets everything and the cache
// works again afterwards.
TEST(DofCacheTest, StoreLookupAndClear) {
  NumberedNode n1(1), n2(2), n3(-3);
  int x = 0, y = 0;
  ZRV2_pointer_chain values;
  values.push_back(&x);
  values.push_back(&y);
  ZRV2_pointer_chain keys;
  keys.push_back(static_cast<ZRV2_node*>(&n1));
  keys.push_back(static_cast<ZRV2_node*>(&n2));

  ZRV2_dof_cache cache;
  ZRV2_pointer_chain out;
  EXPECT_FALSE(cache.lookup(&n1, out));
  cache.store(ZRV2_pointer_chain(), values);
  EXPECT_EQ(cache.size(), 1);
  EXPECT_FALSE(cache.lookup(&n1, out));

  cache.store(keys, values);
  values.clear();  // the cache holds its own copy
  ASSERT_TRUE(cache.lookup(&n2, out));
  EXPECT_EQ(items_of(out), (std::vector<void*>{&x, &y}));

  ZRV2_pointer_chain later;
  later.push_back(&y);
  cache.store_one(&n1, later);
  ZRV2_pointer_chain out1;
  ASSERT_TRUE(cache.lookup(&n1, out1));
  EXPECT_EQ(items_of(out1), (std::vector<void*>{&y}));
  EXPECT_FALSE(cache.lookup(&n3, out1));
  EXPECT_FALSE(cache.lookup(nullptr, out1));

  cache.clear();
  EXPECT_TRUE(cache.empty());
  ZRV2_pointer_chain out2;
  EXPECT_FALSE(cache.lookup(&n2, out2));
  cache.store_one(&n3, later);
  EXPECT_TRUE(cache.lookup(&n3, out2));
}
