/*
 * Forwards the editor's questions and requests to the running game, looking the state up at each
 * call, so a restarted level or player is seen at once.
 */
#include "app/editor_host.hpp"

#include "app/controls.hpp"
#include "app/game.hpp"

namespace quorvale {
namespace {

class GameEditorHost final : public EditorHost {
public:
    std::shared_ptr<TLevel> Level() const override { return Game().CurrentLevel; }
    const TSquid* Player() const override { return Game().PlayerSquid.get(); }
    // The qualifier is needed: the bare name would find this member and recurse.
    CPVect PointerInLevel() const override { return quorvale::PointerInLevel(); }
    const std::string& LevelName() const override { return ChosenLevel().name; }
    void MovePlayerStart(CPVect start) override { quorvale::MovePlayerStart(start); }
    void BringPlayerBack() override { quorvale::BringPlayerBack(); }
};

}  // namespace

EditorHost& GameForEditor() {
    static GameEditorHost host;
    return host;
}

}  // namespace quorvale
