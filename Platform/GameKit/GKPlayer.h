#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GameKit/GameKitSocial.h"

struct PlatformError;
struct UIImage;

enum
{
    GKPhotoSizeSmall = 0,
    GKPhotoSizeNormal = 1,
};

// A player the service looked up. Loads complete on the service's worker thread.
class GKPlayer
{
public:
    explicit GKPlayer(GameCenterPlayerRecord record) : m_Record(std::move(record)) {}
    const std::string& playerID() const { return m_Record.playerID; }
    const std::string& alias() const { return m_Record.alias; }
    bool isFriend() const { return m_Record.isFriend; }

    using PhotoHandler = std::function<void(const std::shared_ptr<UIImage>& photo, const PlatformError* error)>;
    void loadPhotoForSize(int size, PhotoHandler completion) const;

    // The players of the identifiers the service knows, in the order asked; null with an error.
    using PlayersHandler = std::function<void(const std::vector<std::shared_ptr<GKPlayer>>* players, const PlatformError* error)>;
    static void loadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler completion);

private:
    GameCenterPlayerRecord m_Record;
};

// Completes a photo load of a record on the worker thread: the photo, or an error when the
// service fails photos or the player has none.
void CompletePhotoLoad(const GameCenterPlayerRecord& record, std::function<void(const std::shared_ptr<UIImage>&, const PlatformError*)> completion);
