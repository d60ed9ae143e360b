/*
 * Holds one achievement's texts, hidden flag and points as a read-only object, and declares the
 * asynchronous loads of its image and of the list of descriptions. Both loads return nothing and
 * report through a handler that takes a result and an error.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GameKit/GameKitSocial.h"

// Declarations are enough here, as the handlers only pass these types by pointer.
struct PlatformError;
struct UIImage;

// How an achievement is shown. Loads complete on the service's worker thread.
class GKAchievementDescription
{
public:
    // Taken by value and moved, so a caller can hand its strings over without a copy.
    explicit GKAchievementDescription(GameCenterDescriptionRecord record) : m_Record(std::move(record)) {}
    const std::string& identifier() const { return m_Record.identifier; }
    const std::string& title() const { return m_Record.title; }
    const std::string& achievedDescription() const { return m_Record.achievedDescription; }
    const std::string& unachievedDescription() const { return m_Record.unachievedDescription; }
    bool isHidden() const { return m_Record.hidden; }
    int64_t maximumPoints() const { return m_Record.maximumPoints; }

    using ImageHandler = std::function<void(const std::shared_ptr<UIImage>& image, const PlatformError* error)>;
    void loadImageWithCompletionHandler(ImageHandler completion) const;

    using DescriptionsHandler = std::function<void(const std::vector<std::shared_ptr<GKAchievementDescription>>* descriptions, const PlatformError* error)>;
    static void loadAchievementDescriptionsWithCompletionHandler(DescriptionsHandler completion);

private:
    // The string accessors return references into this record, valid only while the object lives.
    GameCenterDescriptionRecord m_Record;
};
