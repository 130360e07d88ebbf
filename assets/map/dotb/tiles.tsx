<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="dotb_tiles" tilewidth="32" tileheight="32" tilecount="1120" columns="16">
 <image source="tiles.png" width="512" height="2240"/>
</tileset>
