#pragma once

#include "contacts/item_tree.h"

#include <string>

namespace jwtalk {

// The divider row of the group-chat member list: a thin picture as wide as the list, between
// the members in the room (sort values up to 8) and those who are not (13 and up). It cannot
// be selected and has no tip, menu, hover background or mouse handling; its key is fixed, so a
// list holds one at most. Lives in the list's key index. UI thread.
class MucListSplitter final : public contacts::Item<int> {
 public:
  static constexpr int kKey = 127;
  static constexpr int kSortValue = 10;

  [[nodiscard]] bool CanSelect() const override { return false; }
  // The chat image "mucsplitter".
  [[nodiscard]] QImage GetImage() const override;
  // The list's width less 20, at least 20; 3 high.
  [[nodiscard]] QSize GetImageSize() const override;
  [[nodiscard]] std::string GetText() const override { return {}; }
  // Nothing to measure: the picture alone makes the row 7 high and is drawn at its top.
  [[nodiscard]] QSize GetTextSize() const override { return {}; }
  [[nodiscard]] QMargins GetMargins() const override { return {2, 2, 2, 2}; }
  void GetMenu(appdata::MenuCmdList& /*list*/) override {}
  void Activate() override {}
  void Delete() override {}
  void PaintBackground(QPainter& /*painter*/, const QRect& /*row*/,
                       const contacts::RowStyle& /*style*/) override {}
  [[nodiscard]] int GetSortValue() const override { return kSortValue; }
  void MouseEvent(contacts::ItemMouse /*event*/, QPoint /*pos*/,
                  Qt::KeyboardModifiers /*keys*/) override {}
  [[nodiscard]] int GetKey() const override { return kKey; }
};

}  // namespace jwtalk
