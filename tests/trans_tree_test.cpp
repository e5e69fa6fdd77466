#include "search/trans_tree.h"

#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "test_support.h"

using namespace mavik;

namespace {

struct entry {
    int32_t h0;
    int32_t h1;
    int32_t cena;
};

// A tree that the test owns: a fresh root holding (0, 0, 0), released at the
// end of the test.
class trans_tree_test : public engine_test {
   protected:
    void SetUp() override {
        engine_test::SetUp();
        root_ = trans_new_node();
        ASSERT_NE(root_, nullptr);
        trans_reset(root_);
    }
    void TearDown() override {
        trans_free(root_);
        engine_test::TearDown();
    }

    // Inserts entries whose h1 and cena are derived from the key, so that
    // each entry can be checked after the tree has been reshaped.
    void insert_keys(std::initializer_list<int32_t> keys) {
        for (const int32_t key : keys) {
            ASSERT_EQ(trans_insert(root_, key, h1_of(key), cena_of(key)), trans_done) << key;
        }
    }
    static int32_t h1_of(int32_t key) { return key ^ 0x5a5a5a5a; }
    static int32_t cena_of(int32_t key) { return key / 2 - 3; }

    trans_node* root_ = nullptr;
};

void walk_in_order(const trans_node* node, std::vector<entry>& seen) {
    if (node == nullptr) return;
    walk_in_order(trans_smaller(node), seen);
    seen.push_back(entry{node->h0, node->h1, node->cena});
    walk_in_order(trans_greater(node), seen);
}

std::vector<int32_t> keys_in_order(const trans_node* root) {
    std::vector<entry> seen;
    walk_in_order(root, seen);
    std::vector<int32_t> keys;
    for (const entry& e : seen)
        keys.push_back(e.h0);
    return keys;
}

// The tree is still a search tree: an in-order walk yields strictly rising
// keys, and every entry expected is found with its own h1 and cena.
void expect_sound_tree(trans_node* root, const std::vector<entry>& expected) {
    std::vector<entry> seen;
    walk_in_order(root, seen);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_LT(seen[i - 1].h0, seen[i].h0) << "in-order position " << i;
    }
    EXPECT_EQ(seen.size(), expected.size());
    for (const entry& e : expected) {
        const trans_node* found = trans_find(root, e.h0);
        ASSERT_NE(found, nullptr) << "key " << e.h0;
        EXPECT_EQ(found->h1, e.h1) << "key " << e.h0;
        EXPECT_EQ(found->cena, e.cena) << "key " << e.h0;
    }
}

TEST_F(trans_tree_test, fresh_tree_holds_key_zero) {
    const trans_node* found = trans_find(root_, 0);
    ASSERT_EQ(found, root_);
    EXPECT_EQ(found->h1, 0);
    EXPECT_EQ(found->cena, 0);
    EXPECT_EQ(trans_smaller(root_), nullptr);
    EXPECT_EQ(trans_greater(root_), nullptr);
    EXPECT_EQ(trans_find(root_, 1), nullptr);
    EXPECT_EQ(trans_insert(root_, 0, 9, 9), trans_key_present);
    EXPECT_EQ(root_->h1, 0);
    EXPECT_EQ(root_->cena, 0);
}

TEST_F(trans_tree_test, keys_are_ordered_as_signed_numbers) {
    EXPECT_EQ(trans_insert(root_, -5, 1, 2), trans_done);
    ASSERT_NE(trans_smaller(root_), nullptr);
    EXPECT_EQ(trans_smaller(root_)->h0, -5);
    EXPECT_EQ(trans_greater(root_), nullptr);

    insert_keys({INT32_MAX, 17, INT32_MIN, -100000, 3});
    const std::vector<int32_t> keys = keys_in_order(root_);
    const std::vector<int32_t> expected = {INT32_MIN, -100000, -5, 0, 3, 17, INT32_MAX};
    EXPECT_EQ(keys, expected);
}

TEST_F(trans_tree_test, inserting_a_present_key_changes_nothing) {
    insert_keys({40, -7});
    EXPECT_EQ(trans_insert(root_, 40, 111, 222), trans_key_present);
    EXPECT_EQ(trans_insert(root_, -7, 111, 222), trans_key_present);
    expect_sound_tree(root_,
                      {{-7, h1_of(-7), cena_of(-7)}, {0, 0, 0}, {40, h1_of(40), cena_of(40)}});
}

TEST_F(trans_tree_test, removing_a_missing_key_changes_nothing) {
    insert_keys({10, -10});
    EXPECT_EQ(trans_remove(root_, 5), trans_key_absent);
    expect_sound_tree(root_,
                      {{-10, h1_of(-10), cena_of(-10)}, {0, 0, 0}, {10, h1_of(10), cena_of(10)}});
}

TEST_F(trans_tree_test, every_removal_case_keeps_a_sound_tree) {
    struct removal_case {
        const char* name;
        std::vector<int32_t> inserted;  // after the root key 0
        int32_t removed;
    };
    const removal_case cases[] = {
        // 50 has two subtrees; its predecessor 40 (with a smaller child 35)
        // is found by following greater links from 30.
        {"two subtrees, predecessor deep", {50, 30, 70, 20, 40, 35}, 50},
        // 30's predecessor is its own smaller child 20, which has a child.
        {"two subtrees, predecessor is the smaller child", {50, 30, 70, 20, 40, 10}, 30},
        {"two subtrees at the root", {-10, 10, -20, -5, 20}, 0},
        {"one child (greater)", {10, 20, 30}, 10},
        {"one child (smaller)", {10, 5, 3, 4}, 5},
        {"leaf", {10, 20, 5}, 20},
        {"leaf on the smaller side", {-10, -20, -5}, -5},
    };
    for (const removal_case& c : cases) {
        SCOPED_TRACE(c.name);
        trans_free(root_);
        root_ = trans_new_node();
        ASSERT_NE(root_, nullptr);
        trans_reset(root_);
        for (const int32_t key : c.inserted) {
            ASSERT_EQ(trans_insert(root_, key, h1_of(key), cena_of(key)), trans_done);
        }
        const trans_node* holder_before = trans_find(root_, c.removed);
        std::vector<entry> expected;
        walk_in_order(root_, expected);
        int32_t predecessor = INT32_MIN;
        for (const entry& e : expected) {
            if (e.h0 < c.removed) predecessor = e.h0;
        }
        const bool two_subtrees =
            trans_smaller(holder_before) != nullptr && trans_greater(holder_before) != nullptr;

        EXPECT_EQ(trans_remove(root_, c.removed), trans_done);
        EXPECT_EQ(trans_find(root_, c.removed), nullptr);
        std::vector<entry> remaining;
        for (const entry& e : expected) {
            if (e.h0 != c.removed) remaining.push_back(e);
        }
        expect_sound_tree(root_, remaining);
        if (two_subtrees) {
            // The node stays where it was and takes its predecessor's entry.
            EXPECT_EQ(trans_find(root_, predecessor), holder_before);
        }
    }
}

TEST_F(trans_tree_test, removing_the_key_of_a_root_with_one_child_keeps_the_root_node) {
    // Root 0 with a single greater child 10, which has children 5 and 15.
    insert_keys({10, 5, 15});
    const trans_node* child = trans_greater(root_);
    ASSERT_NE(child, nullptr);
    const trans_node* grandchild_smaller = trans_smaller(child);
    const trans_node* grandchild_greater = trans_greater(child);

    EXPECT_EQ(trans_remove(root_, 0), trans_done);
    // The root node now holds the child's entry and links.
    EXPECT_EQ(root_->h0, 10);
    EXPECT_EQ(root_->h1, h1_of(10));
    EXPECT_EQ(root_->cena, cena_of(10));
    EXPECT_EQ(trans_smaller(root_), grandchild_smaller);
    EXPECT_EQ(trans_greater(root_), grandchild_greater);
    // The child's old node goes to the next new key; 10 is found in the root.
    insert_keys({20});
    EXPECT_EQ(trans_find(root_, 10), root_);
    EXPECT_EQ(trans_find(root_, 20), child);
    expect_sound_tree(root_, {{5, h1_of(5), cena_of(5)},
                              {10, h1_of(10), cena_of(10)},
                              {15, h1_of(15), cena_of(15)},
                              {20, h1_of(20), cena_of(20)}});
    ASSERT_EQ(trans_remove(root_, 20), trans_done);

    // The same twice more with a single smaller child: 5 (which holds -1
    // below it) moves into the root, then -1.
    insert_keys({-1});
    ASSERT_EQ(trans_remove(root_, 15), trans_done);
    EXPECT_EQ(trans_remove(root_, 10), trans_done);
    EXPECT_EQ(root_->h0, 5);
    EXPECT_EQ(root_->cena, cena_of(5));
    ASSERT_NE(trans_smaller(root_), nullptr);
    EXPECT_EQ(trans_smaller(root_)->h0, -1);
    EXPECT_EQ(trans_remove(root_, 5), trans_done);
    EXPECT_EQ(root_->h0, -1);
    EXPECT_EQ(root_->h1, h1_of(-1));
    EXPECT_EQ(root_->cena, cena_of(-1));
    EXPECT_EQ(trans_smaller(root_), nullptr);
    EXPECT_EQ(trans_greater(root_), nullptr);
}

TEST_F(trans_tree_test, removing_the_key_of_a_lone_root_keeps_a_usable_tree) {
    trans_remove(root_, 0);
    // The root is still the tree: it takes new entries and finds them.
    insert_keys({8, -8});
    EXPECT_NE(trans_find(root_, 8), nullptr);
    EXPECT_NE(trans_find(root_, -8), nullptr);
    EXPECT_EQ(trans_find(root_, 8)->cena, cena_of(8));
    std::vector<int32_t> keys = keys_in_order(root_);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_LT(keys[0], keys[1]);
    EXPECT_LT(keys[1], keys[2]);
}

TEST(trans_tree_missing, operations_on_no_tree) {
    EXPECT_EQ(trans_find(nullptr, 0), nullptr);
    EXPECT_EQ(trans_insert(nullptr, 1, 2, 3), trans_no_tree);
    EXPECT_EQ(trans_remove(nullptr, 1), trans_no_tree);
    trans_free(nullptr);  // does nothing
}

TEST(trans_tree_missing, reset_clears_entry_and_links) {
    trans_node* node = trans_new_node();
    ASSERT_NE(node, nullptr);
    *node = trans_node{7, 8, 9, 1, 1};
    trans_reset(node);
    EXPECT_EQ(node->h0, 0);
    EXPECT_EQ(node->h1, 0);
    EXPECT_EQ(node->cena, 0);
    EXPECT_EQ(trans_smaller(node), nullptr);
    EXPECT_EQ(trans_greater(node), nullptr);
    trans_free(node);
}

}  // namespace

namespace {

// The pool's node limit stands for a heap that runs out.
TEST_F(trans_tree_test, insertion_without_memory_answers_2_and_changes_nothing) {
    insert_keys({10, -10});
    pool.limit = pool.live;
    EXPECT_EQ(trans_insert(root_, 5, 1, 2), trans_no_memory);
    EXPECT_EQ(trans_find(root_, 5), nullptr);
    EXPECT_EQ(trans_insert(root_, 10, 1, 2), trans_key_present);
    expect_sound_tree(root_,
                      {{0, 0, 0}, {-10, h1_of(-10), cena_of(-10)}, {10, h1_of(10), cena_of(10)}});
    // A removal frees a node, and the next insertion gets it.
    EXPECT_EQ(trans_remove(root_, -10), trans_done);
    EXPECT_EQ(trans_insert(root_, 5, 1, 2), trans_done);
    EXPECT_EQ(trans_find(root_, 5)->cena, 2);
}

// A removed node handed out again for another key answers for that key
// alone, and the key that took its place is found where it is now.
TEST_F(trans_tree_test, a_node_handed_out_again_answers_for_its_new_key) {
    const int32_t in_range = 0x00018000;
    insert_keys({0x00050000, 0x00020000, in_range});
    ASSERT_EQ(trans_remove(root_, 0x00020000), trans_done);
    insert_keys({0x00700000});  // gets the removed node
    const trans_node* found = trans_find(root_, in_range);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->cena, cena_of(in_range));
    EXPECT_EQ(trans_insert(root_, in_range, 0, 0), trans_key_present);
    expect_sound_tree(root_, {{0, 0, 0},
                              {0x00050000, h1_of(0x00050000), cena_of(0x00050000)},
                              {in_range, h1_of(in_range), cena_of(in_range)},
                              {0x00700000, h1_of(0x00700000), cena_of(0x00700000)}});
}

TEST(trans_tree_pool, released_trees_give_their_nodes_back) {
    reset_node_pool();
    trans_node* first = trans_new_node();
    trans_node* second = trans_new_node();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    trans_reset(first);
    trans_reset(second);
    for (int32_t key = 1; key <= 1000; ++key) {
        ASSERT_EQ(trans_insert(first, key * 7919, key, key), trans_done);
        ASSERT_EQ(trans_insert(second, -key, key, key), trans_done);
    }
    EXPECT_EQ(pool.live, 2002u);
    // A key one tree holds is not found in the other, nor one that none holds.
    EXPECT_EQ(trans_find(second, 7919), nullptr);
    EXPECT_EQ(trans_find(first, -7), nullptr);
    EXPECT_EQ(trans_find(first, 12345), nullptr);
    EXPECT_EQ(trans_find(first, 7919)->cena, 1);
    trans_free(first);
    EXPECT_EQ(pool.live, 1001u);
    EXPECT_EQ(trans_find(second, -500)->cena, 500);
    trans_free(second);
    EXPECT_EQ(pool.live, 0u);
    EXPECT_EQ(pool.chunks[0], nullptr);
}

}  // namespace

namespace {

// The tree as a plain unbalanced search tree would be after the same
// operations, every walk from the root: the shape and the answers the
// engine's tree must give, whatever node its walks start from.
struct reference_tree {
    struct node {
        int32_t h0, h1, cena;
        int32_t smaller = -1, greater = -1;
    };
    std::vector<node> nodes{node{0, 0, 0}};

    int32_t find(int32_t key) const {
        int32_t at = 0;
        while (at >= 0 && nodes[at].h0 != key)
            at = key < nodes[at].h0 ? nodes[at].smaller : nodes[at].greater;
        return at;
    }
    int32_t insert(int32_t h0, int32_t h1, int32_t cena) {
        int32_t at = 0;
        while (true) {
            if (nodes[at].h0 == h0) return trans_key_present;
            int32_t& link = h0 < nodes[at].h0 ? nodes[at].smaller : nodes[at].greater;
            if (link < 0) {
                link = static_cast<int32_t>(nodes.size());
                nodes.push_back(node{h0, h1, cena});
                return trans_done;
            }
            at = link;
        }
    }
    int32_t remove(int32_t key) {
        int32_t* link_to = nullptr;
        int32_t at = 0;
        while (at >= 0 && nodes[at].h0 != key) {
            link_to = key < nodes[at].h0 ? &nodes[at].smaller : &nodes[at].greater;
            at = *link_to;
        }
        if (at < 0) return trans_key_absent;
        node& n = nodes[at];
        if (n.smaller >= 0 && n.greater >= 0) {
            int32_t* to_predecessor = &n.smaller;
            while (nodes[*to_predecessor].greater >= 0)
                to_predecessor = &nodes[*to_predecessor].greater;
            const node predecessor = nodes[*to_predecessor];
            n.h0 = predecessor.h0;
            n.h1 = predecessor.h1;
            n.cena = predecessor.cena;
            *to_predecessor = predecessor.smaller;
        } else if (at != 0) {
            *link_to = n.smaller >= 0 ? n.smaller : n.greater;
        } else if (n.smaller >= 0 || n.greater >= 0) {
            n = nodes[n.smaller >= 0 ? n.smaller : n.greater];
        } else {
            n = node{0, 0, 0};
        }
        return trans_done;
    }
    void preorder(int32_t at, std::vector<entry>& out) const {
        if (at < 0) return;
        out.push_back(entry{nodes[at].h0, nodes[at].h1, nodes[at].cena});
        preorder(nodes[at].smaller, out);
        preorder(nodes[at].greater, out);
    }
};

void preorder(const trans_node* node, std::vector<entry>& out) {
    if (node == nullptr) return;
    out.push_back(entry{node->h0, node->h1, node->cena});
    preorder(trans_smaller(node), out);
    preorder(trans_greater(node), out);
}

bool same_entries(const std::vector<entry>& a, const std::vector<entry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].h0 != b[i].h0 || a[i].h1 != b[i].h1 || a[i].cena != b[i].cena) return false;
    }
    return true;
}

// Random operations on `tree_count` trees used in turn, keys drawn by
// `draw_key`, removals among the insertions and finds, and finds that miss
// followed by the insertion of their key, as the search does: every answer
// and the final shapes must be those of the plain tree.
template <typename DrawKey>
void expect_answers_of_plain_trees(std::vector<reference_tree>& references, int32_t steps,
                                   std::mt19937& random, DrawKey draw_key, trans_node** roots) {
    const int32_t tree_count = static_cast<int32_t>(references.size());
    std::vector<int32_t> used;
    for (int32_t step = 0; step < steps; ++step) {
        const int32_t t = (step / 500) % tree_count;
        const int32_t key =
            !used.empty() && random() % 3 == 0 ? used[random() % used.size()] : draw_key();
        const uint32_t operation = random() % 20;
        if (operation < 4) {
            const bool missing = references[t].find(key) < 0;
            ASSERT_EQ(trans_find(roots[t], key) == nullptr, missing) << "step " << step;
            if (missing) {
                const int32_t h1 = static_cast<int32_t>(random());
                ASSERT_EQ(trans_insert(roots[t], key, h1, 7), references[t].insert(key, h1, 7))
                    << "step " << step;
                used.push_back(key);
            }
        } else if (operation < 12) {
            const int32_t h1 = static_cast<int32_t>(random());
            const int32_t cena = static_cast<int32_t>(random() % 2000) - 1000;
            ASSERT_EQ(trans_insert(roots[t], key, h1, cena), references[t].insert(key, h1, cena))
                << "step " << step;
            used.push_back(key);
        } else if (operation < 19) {
            const trans_node* found = trans_find(roots[t], key);
            const int32_t expected = references[t].find(key);
            ASSERT_EQ(found != nullptr, expected >= 0) << "step " << step;
            if (found != nullptr) {
                ASSERT_EQ(found->h1, references[t].nodes[expected].h1) << "step " << step;
                ASSERT_EQ(found->cena, references[t].nodes[expected].cena) << "step " << step;
            }
        } else {
            ASSERT_EQ(trans_remove(roots[t], key), references[t].remove(key)) << "step " << step;
        }
    }
    for (int32_t t = 0; t < tree_count; ++t) {
        std::vector<entry> shape;
        std::vector<entry> expected;
        preorder(roots[t], shape);
        references[t].preorder(0, expected);
        EXPECT_TRUE(same_entries(shape, expected)) << "tree " << t;
    }
}

// Two trees in turn, only the one reset last indexed, and keys crowded into
// a few narrow ranges, where the index soon meets a run of keys it cannot
// take and is dropped: walks from the root answer from then on.
TEST(trans_tree_walks, answers_and_shapes_are_those_of_walks_from_the_root) {
    reset_node_pool();
    std::mt19937 random(20261222);
    trans_node* roots[2] = {trans_new_node(), trans_new_node()};
    for (trans_node* root : roots) {
        ASSERT_NE(root, nullptr);
        trans_reset(root);
    }
    const int32_t crowded[3] = {0x12340000, -0x7ff00000, 0x7ffd0000};  // + 0x1ffff fits
    auto draw = [&]() {
        if (random() % 2 == 0) {
            return crowded[random() % 3] + static_cast<int32_t>(random() % 0x20000);
        }
        return static_cast<int32_t>(random());
    };
    std::vector<reference_tree> references(2);
    expect_answers_of_plain_trees(references, 60000, random, draw, roots);
    EXPECT_EQ(pool.indexed_tree, nullptr);
    trans_free(roots[0]);
    trans_free(roots[1]);
}

// One tree as in a search, its index kept all along while it doubles:
// keys spread over the whole range, some next to each other and at both
// ends of it, so that neighbours lie in the same slot run, in runs that
// reach the table's end, and on either side of empty slots.
TEST(trans_tree_walks, an_indexed_tree_answers_as_walks_from_the_root) {
    reset_node_pool();
    std::mt19937 random(1222);
    trans_node* roots[1] = {trans_new_node()};
    ASSERT_NE(roots[0], nullptr);
    trans_reset(roots[0]);
    auto draw = [&]() {
        const uint32_t kind = random() % 8;
        if (kind == 0) return static_cast<int32_t>(random() % 64) - 32;
        if (kind == 1) return INT32_MIN + static_cast<int32_t>(random() % 16);
        if (kind == 2) return INT32_MAX - static_cast<int32_t>(random() % 16);
        return static_cast<int32_t>(random());
    };
    std::vector<reference_tree> references(1);
    expect_answers_of_plain_trees(references, 200000, random, draw, roots);
    EXPECT_EQ(pool.indexed_tree, roots[0]);
    EXPECT_GT(pool.index.home_bits, index_first_bits);
    trans_free(roots[0]);
    EXPECT_EQ(pool.indexed_tree, nullptr);
}

// An index that may not grow further fills its homes up to fifteen
// sixteenths and is then dropped; the tree answers the same all along.
TEST(trans_tree_walks, an_index_at_its_size_limit_fills_and_is_dropped) {
    reset_node_pool();
    pool.index_bits_limit = 12;  // 4096 homes
    std::mt19937 random(99);
    trans_node* roots[1] = {trans_new_node()};
    ASSERT_NE(roots[0], nullptr);
    trans_reset(roots[0]);
    auto draw = [&]() { return static_cast<int32_t>(random()); };
    std::vector<reference_tree> references(1);
    // About 3,400 keys: past three quarters of the homes, not yet past
    // fifteen sixteenths.
    expect_answers_of_plain_trees(references, 8700, random, draw, roots);
    EXPECT_GT(pool.index.count, 3072u);
    EXPECT_EQ(pool.index.home_bits, 12u);
    EXPECT_EQ(pool.indexed_tree, roots[0]);
    expect_answers_of_plain_trees(references, 3000, random, draw, roots);
    EXPECT_EQ(pool.indexed_tree, nullptr);
    trans_free(roots[0]);
    reset_node_pool();
}
}  // namespace
