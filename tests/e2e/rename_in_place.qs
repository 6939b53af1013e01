# Renaming in place gives exactly the name typed, keeps its case, scrolls
# for long names instead of ending the edit, and Escape renames nothing.
# After each, the folder's checksums differ from before only by the name
# of the renamed file.
sh mkdir -p c/pics && cd c/pics && for n in a.txt Cat.JPG e_holiday_photos_from_the_beach.txt keep.txt "Screenshot from 2024-03-05 14-22-10.png"; do echo "$n" > "$n"; done
drive c $TMP/c
cwd c:\pics
start
expect title c:\pics\..
key Down
expect title c:\pics\a.txt
sh cd c/pics && md5sum * | sort > ../before
key F2
type _renamed_to_a_longer_name.txt
key Return
expect title c:\pics\a.txt_renamed_to_a_longer_name.txt
sh cd c/pics && md5sum * | sort > ../after && sed 's/  a\.txt$/  a.txt_renamed_to_a_longer_name.txt/' ../before | sort | cmp - ../after
key Down
expect title c:\pics\Cat.JPG
sh cd c/pics && md5sum * | sort > ../before
key F2
key End
key Back 3
type JPG
key Return
expect title c:\pics\Cat.JPG
sh cd c/pics && md5sum * | sort | cmp - ../before
key Down
expect title c:\pics\e_holiday_photos_from_the_beach.txt
key F2
key End
key Back 4
type .md
expect running
key Return
expect title c:\pics\e_holiday_photos_from_the_beach.md
sh cd c/pics && md5sum * | sort > ../after && sed 's/  e_holiday_photos_from_the_beach\.txt$/  e_holiday_photos_from_the_beach.md/' ../before | sort | cmp - ../after
# Escape: the box closes, nothing is renamed, the keys reach the list again.
sh cd c/pics && md5sum * | sort > ../before
key F2
key Home
type zz
key Escape
expect title c:\pics\e_holiday_photos_from_the_beach.md
sh cd c/pics && md5sum * | sort | cmp - ../before
key Down
expect title c:\pics\keep.txt
close
expect exit 0
