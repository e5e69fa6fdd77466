// The transposition store of one move choice: an unbalanced binary search
// tree ordered by h0 (compared as signed), h1 confirming a match and cena the
// stored value. No two nodes share an h0. A fresh tree is one root holding
// (0, 0, 0); the root stays the same node object for the tree's whole life,
// even when a removal moves another entry into it.
#pragma once

#include <cstdint>

namespace mavik {

struct trans_node {
    int32_t h0;
    int32_t h1;
    int32_t cena;
    trans_node* greater;
    trans_node* smaller;
};

// Results of trans_insert and trans_remove.
constexpr int32_t trans_no_tree = -1;
constexpr int32_t trans_done = 0;
constexpr int32_t trans_present = 1;  // insert: key already there; remove: key absent
constexpr int32_t trans_no_memory = 2;

trans_node* trans_new_node();
void trans_reset(trans_node* node);
trans_node* trans_find(trans_node* root, int32_t key);
int32_t trans_insert(trans_node* root, int32_t h0, int32_t h1, int32_t cena);
int32_t trans_remove(trans_node* root, int32_t key);
void trans_free(trans_node* root);

}  // namespace mavik
