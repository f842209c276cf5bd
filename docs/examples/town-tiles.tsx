<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" name="town-tiles" tilewidth="8" tileheight="8" spacing="1" margin="1" tilecount="2" columns="2">
 <image source="town-tiles.png" width="19" height="10"/>
 <tile id="1" type="solid"/>
</tileset>
