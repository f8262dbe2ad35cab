// NailPortrait.cpp - the nodes of a finished nail: nail, texture, stickers.
#include "core/NailPortrait.h"

#include <string>

#include "core/Globals.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

engine::Node* makeNailPortrait(const NailDesign& design) {
    engine::Node* portrait = engine::Node::create();
    portrait->setName("nail_portrait");

    engine::Sprite* nail = engine::Sprite::create("PL2_Nail.png");
    nail->setName("portrait_nail");
    // A colour outside the table is drawn untinted, as the salon steps draw it.
    nail->setColor(design.color >= 0 && design.color <= 20 ? kNailColors[design.color] : kNailColors[0]);
    portrait->addChild(nail);
    engine::Sprite* texture = engine::Sprite::create("PL2_Texture_" + std::to_string(design.texture) + ".png");
    texture->setName("portrait_texture");
    portrait->addChild(texture);

    const engine::Size size = nail->getContentSize();
    portrait->setContentSize(size);
    portrait->setAnchorPoint({0.5f, 0.5f});
    // The children are placed in the portrait's own space, whose centre is the nail's centre.
    const engine::Vec2 centre{size.width / 2, size.height / 2};
    nail->setPosition(centre);
    texture->setPosition(centre);
    const engine::Vec2 nailCentre{kNailPlace.x, kNailPlace.y + size.height / 2};
    for (const PlacedSticker& s : design.stickers) {
        engine::Sprite* sticker = engine::Sprite::create(s.image);
        sticker->setName("portrait_sticker");
        sticker->setPosition(centre + engine::Vec2{s.x, s.y} - nailCentre);
        sticker->setRotation(s.turn);
        sticker->setScale(s.size);
        portrait->addChild(sticker);
    }
    return portrait;
}
