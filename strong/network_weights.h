// The trained networks' weights, written by tools/train/train_net.py; do
// not edit. A rule with no network trained has 0 tables and one zero in
// each array.
#pragma once

#include <cstdint>

namespace mavik::strong::trained {

constexpr int32_t net_rows = 7381;
constexpr int32_t net_features = 32;
constexpr int32_t net_hidden = 32;

constexpr int32_t rule_0_tables = 0;
constexpr int16_t rule_0_embedding[1] = {0};
constexpr int16_t rule_0_state[1] = {0};
constexpr int16_t rule_0_w1[1] = {0};
constexpr int32_t rule_0_b1[1] = {0};
constexpr int16_t rule_0_w2[1] = {0};
constexpr int32_t rule_0_b2 = 0;
constexpr int32_t rule_0_scale = 0;
constexpr int32_t rule_0_residual = 0;

constexpr int32_t rule_1_tables = 0;
constexpr int16_t rule_1_embedding[1] = {0};
constexpr int16_t rule_1_state[1] = {0};
constexpr int16_t rule_1_w1[1] = {0};
constexpr int32_t rule_1_b1[1] = {0};
constexpr int16_t rule_1_w2[1] = {0};
constexpr int32_t rule_1_b2 = 0;
constexpr int32_t rule_1_scale = 0;
constexpr int32_t rule_1_residual = 0;

constexpr int32_t renju_tables = 0;
constexpr int16_t renju_embedding[1] = {0};
constexpr int16_t renju_state[1] = {0};
constexpr int16_t renju_w1[1] = {0};
constexpr int32_t renju_b1[1] = {0};
constexpr int16_t renju_w2[1] = {0};
constexpr int32_t renju_b2 = 0;
constexpr int32_t renju_scale = 0;
constexpr int32_t renju_residual = 0;

}  // namespace mavik::strong::trained
