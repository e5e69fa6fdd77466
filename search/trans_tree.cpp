#include "search/trans_tree.h"

#include <new>

namespace mavik {

trans_node* trans_new_node() { return new (std::nothrow) trans_node; }

void trans_reset(trans_node* node) { *node = trans_node{0, 0, 0, nullptr, nullptr}; }

trans_node* trans_find(trans_node* root, int32_t key) {
    trans_node* node = root;
    while (node != nullptr && node->h0 != key)
        node = key < node->h0 ? node->smaller : node->greater;
    return node;
}

int32_t trans_insert(trans_node* root, int32_t h0, int32_t h1, int32_t cena) {
    if (root == nullptr) return trans_no_tree;
    trans_node* node = root;
    while (true) {
        if (h0 == node->h0) return trans_present;
        trans_node*& link = h0 < node->h0 ? node->smaller : node->greater;
        if (link == nullptr) {
            trans_node* fresh = trans_new_node();
            if (fresh == nullptr) return trans_no_memory;
            *fresh = trans_node{h0, h1, cena, nullptr, nullptr};
            link = fresh;
            return trans_done;
        }
        node = link;
    }
}

int32_t trans_remove(trans_node* root, int32_t key) {
    if (root == nullptr) return trans_no_tree;
    trans_node** link_to_node = nullptr;  // the parent's link to node; none for the root
    trans_node* node = root;
    while (node != nullptr && node->h0 != key) {
        link_to_node = key < node->h0 ? &node->smaller : &node->greater;
        node = *link_to_node;
    }
    if (node == nullptr) return trans_present;

    if (node->smaller != nullptr && node->greater != nullptr) {
        // The in-order predecessor takes the removed entry's place.
        trans_node** link_to_predecessor = &node->smaller;
        while ((*link_to_predecessor)->greater != nullptr) {
            link_to_predecessor = &(*link_to_predecessor)->greater;
        }
        trans_node* predecessor = *link_to_predecessor;
        node->h0 = predecessor->h0;
        node->h1 = predecessor->h1;
        node->cena = predecessor->cena;
        *link_to_predecessor = predecessor->smaller;
        delete predecessor;
    } else if (node != root) {
        *link_to_node = node->smaller != nullptr ? node->smaller : node->greater;
        delete node;
    } else if (node->smaller != nullptr || node->greater != nullptr) {
        trans_node* child = node->smaller != nullptr ? node->smaller : node->greater;
        *node = *child;
        delete child;
    } else {
        // A lone root stays allocated for its holder; it goes back to the
        // state of a fresh tree.
        trans_reset(node);
    }
    return trans_done;
}

void trans_free(trans_node* root) {
    if (root == nullptr) return;
    trans_free(root->smaller);
    trans_free(root->greater);
    delete root;
}

}  // namespace mavik
